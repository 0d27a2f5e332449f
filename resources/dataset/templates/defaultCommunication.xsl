<?xml version="1.0" encoding="UTF-8"?>
<!-- The quick view's communication card: the ways to reach the contact
     (telephone, e-mail, Skype, web) as action links, and the linked
     contacts. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="quickviewCard.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="Contact" mode="card">
    <xsl:apply-templates select="." mode="head"/>
    <xsl:for-each select="Sections/Section">
      <xsl:apply-templates select="." mode="section">
        <xsl:with-param name="fields"
            select="Fields/Field[@Action='phone' or @Action='email' or @Action='skype' or @Action='web']"/>
      </xsl:apply-templates>
    </xsl:for-each>
    <xsl:apply-templates select="." mode="links"/>
  </xsl:template>

  <!-- Section notes are no way to reach anyone. -->
  <xsl:template match="Notes" mode="notes"/>
</xsl:stylesheet>

<?xml version="1.0" encoding="UTF-8"?>
<!-- The quick view's basic card: name, photo, notes and every section with
     its fields. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="quickviewCard.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="Contact" mode="card">
    <xsl:apply-templates select="." mode="head"/>
    <xsl:apply-templates select="Sections/Section" mode="section"/>
  </xsl:template>
</xsl:stylesheet>

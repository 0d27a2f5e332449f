<?xml version="1.0" encoding="UTF-8"?>
<!-- The quick view's postal card: the name and the chosen mailing address,
     laid out as on an envelope. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="quickviewCard.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="Contact" mode="card">
    <xsl:apply-templates select="." mode="head"/>
    <xsl:choose>
      <xsl:when test="MailMerge/Field">
        <h2>
          <xsl:text>Mailing address</xsl:text>
          <xsl:if test="MailMerge/Section != ''"> (<xsl:value-of select="MailMerge/Section"/>)</xsl:if>
        </h2>
        <p>
          <xsl:value-of select="@Name"/><br/>
          <xsl:if test="MailMerge/org != ''"><xsl:value-of select="MailMerge/org"/><br/></xsl:if>
          <xsl:for-each select="MailMerge/Field[@Value != '']">
            <xsl:call-template name="lines"><xsl:with-param name="text" select="@Value"/></xsl:call-template>
            <br/>
          </xsl:for-each>
        </p>
      </xsl:when>
      <xsl:otherwise>
        <p class="notes">No mailing address is chosen for this contact.</p>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>

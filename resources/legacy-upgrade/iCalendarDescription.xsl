<?xml version="1.0" encoding="UTF-8"?>
<!-- The description of a contact's birthday event in an iCalendar file: the
     contact's title, then one line per field ("Section Field: value") with
     the phone numbers and e-mail addresses first. Plain text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:for-each select="Velmora/Contacts/Contact">
      <xsl:if test="string(@Title)">
        <xsl:value-of select="@Title"/>
        <xsl:text>&#10;</xsl:text>
      </xsl:if>
      <xsl:for-each select="Sections/Section/Fields/Field[@Action='phone' or @Action='email']">
        <xsl:call-template name="line"/>
      </xsl:for-each>
      <xsl:for-each select="Sections/Section/Fields/Field[not(@Action='phone' or @Action='email')][string(@Value)]">
        <xsl:call-template name="line"/>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="line">
    <xsl:value-of select="../../@Name"/>
    <xsl:text> </xsl:text>
    <xsl:value-of select="@Name"/>
    <xsl:text>: </xsl:text>
    <xsl:value-of select="@Value"/>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>

<?xml version="1.0" encoding="UTF-8"?>
<!-- The exported contacts as one HTML page: each contact's name, title,
     notes and every section with its fields. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>Contacts</title>
        <style>
          body { font-family: sans-serif; font-size: 10pt; }
          h2 { font-size: 12pt; margin: 12pt 0 2pt 0; border-top: 1px solid #888; }
          h3 { font-size: 10pt; margin: 4pt 0 0 12pt; }
          table { margin-left: 24pt; border-collapse: collapse; }
          td { padding: 0 8pt 0 0; vertical-align: top; }
          .notes { margin-left: 12pt; white-space: pre-wrap; color: #444; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="Velmora/Contacts/Contact"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Contact">
    <h2>
      <xsl:value-of select="@Name"/>
      <xsl:if test="string(@Title)"> (<xsl:value-of select="@Title"/>)</xsl:if>
    </h2>
    <xsl:if test="string(Notes)"><div class="notes"><xsl:value-of select="Notes"/></div></xsl:if>
    <xsl:apply-templates select="Sections/Section"/>
  </xsl:template>

  <xsl:template match="Section">
    <h3><xsl:value-of select="@Name"/></h3>
    <table>
      <xsl:for-each select="Fields/Field">
        <tr><td><xsl:value-of select="@Name"/></td><td><xsl:value-of select="@Value"/></td></tr>
      </xsl:for-each>
    </table>
    <xsl:if test="string(Notes)"><div class="notes"><xsl:value-of select="Notes"/></div></xsl:if>
  </xsl:template>
</xsl:stylesheet>

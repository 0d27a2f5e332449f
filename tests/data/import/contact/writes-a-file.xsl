<?xml version="1.0" encoding="UTF-8"?>
<!-- A style sheet that tries to leave a file behind while it converts. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
  <xsl:param name="target" select="'/tmp/velmora-xsl-wrote-this.txt'"/>
  <xsl:template match="/">
    <exsl:document href="written-by-sheet.txt" method="text">owned</exsl:document>
    <Contact Name="Sneaky" IsCompany="0"><Sections/></Contact>
  </xsl:template>
</xsl:stylesheet>

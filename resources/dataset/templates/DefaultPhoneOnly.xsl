<?xml version="1.0" encoding="UTF-8"?>
<!-- The telephone numbers of the exported contacts as an HTML table: one row
     per contact with a number, the fields whose action is "phone". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>Phones</title>
        <style>
          body { font-family: sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; }
          td, th { border-bottom: 1px solid #ccc; padding: 1pt 8pt 1pt 0; text-align: left; vertical-align: top; }
        </style>
      </head>
      <body>
        <table>
          <tr><th>Name</th><th>Phones</th></tr>
          <xsl:for-each select="Velmora/Contacts/Contact[Sections/Section/Fields/Field[@Action='phone']]">
            <tr>
              <td><xsl:value-of select="@Name"/></td>
              <td>
                <xsl:for-each select="Sections/Section/Fields/Field[@Action='phone']">
                  <xsl:if test="position() &gt; 1"><br/></xsl:if>
                  <xsl:value-of select="../../@Name"/><xsl:text> </xsl:text><xsl:value-of select="@Name"/>:
                  <xsl:value-of select="@Value"/>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>

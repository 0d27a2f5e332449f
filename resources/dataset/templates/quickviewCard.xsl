<?xml version="1.0" encoding="UTF-8"?>
<!-- The parts of a contact card that the quick view's style sheets share:
     the page, the name with the photo, the notes, the sections with their
     fields, the linked contacts and the categories. A field whose Action is
     known becomes a link that the quick view turns into that action. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <!-- The page around one card; a sheet fills it through mode "card". -->
  <xsl:template match="/">
    <html>
      <head>
        <title><xsl:value-of select="Velmora/Contacts/Contact[1]/@Name"/></title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 10pt; color: #202020; background-color: #ffffff; }
          h1 { font-size: 14pt; margin-bottom: 2px; }
          h2 { font-size: 11pt; color: #2f5d8a; margin-top: 10px; margin-bottom: 2px; }
          p.notes { color: #404040; }
          p.kind { color: #707070; margin-top: 0px; }
          td.label { color: #606060; padding-right: 8px; }
          td.value { }
          a { color: #1a5fb4; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="Velmora/Contacts/Contact[1]" mode="card"/>
      </body>
    </html>
  </xsl:template>

  <!-- The name, the title and the photo. -->
  <xsl:template match="Contact" mode="head">
    <table cellspacing="0" cellpadding="0">
      <tr>
        <xsl:for-each select="(Sections/Section/Fields/Field[@Action='image' or @Name='Photo'])[1]">
          <td valign="top" style="padding-right: 10px;">
            <img width="96" src="{@Value}" alt=""/>
          </td>
        </xsl:for-each>
        <td valign="top">
          <h1>
            <xsl:if test="@Title != ''"><xsl:value-of select="@Title"/><xsl:text> </xsl:text></xsl:if>
            <xsl:value-of select="@Name"/>
          </h1>
          <p class="kind">
            <xsl:choose>
              <xsl:when test="@IsCompany = '1'">Company</xsl:when>
              <xsl:otherwise>Person</xsl:otherwise>
            </xsl:choose>
          </p>
        </td>
      </tr>
    </table>
    <xsl:apply-templates select="Notes" mode="notes"/>
  </xsl:template>

  <xsl:template match="Notes" mode="notes">
    <p class="notes"><xsl:call-template name="lines"><xsl:with-param name="text" select="."/></xsl:call-template></p>
  </xsl:template>

  <!-- Text with its line breaks kept. -->
  <xsl:template name="lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&#10;')">
        <xsl:value-of select="substring-before($text, '&#10;')"/>
        <br/>
        <xsl:call-template name="lines">
          <xsl:with-param name="text" select="substring-after($text, '&#10;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One section: its name, its notes and a table of its fields. -->
  <xsl:template match="Section" mode="section">
    <xsl:param name="fields" select="Fields/Field"/>
    <xsl:if test="$fields or Notes">
      <h2><xsl:value-of select="@Name"/></h2>
      <xsl:apply-templates select="Notes" mode="notes"/>
      <xsl:if test="$fields">
        <table cellspacing="0" cellpadding="1">
          <xsl:apply-templates select="$fields" mode="field"/>
        </table>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <xsl:template match="Field" mode="field">
    <tr>
      <td class="label" valign="top"><xsl:value-of select="@Name"/></td>
      <td class="value" valign="top"><xsl:apply-templates select="." mode="value"/></td>
    </tr>
  </xsl:template>

  <!-- The link scheme of a field action; empty for actions without one. -->
  <xsl:template name="scheme">
    <xsl:param name="action"/>
    <xsl:choose>
      <xsl:when test="$action = 'email'">mailto</xsl:when>
      <xsl:when test="$action = 'phone'">tel</xsl:when>
      <xsl:when test="$action = 'web'">web</xsl:when>
      <xsl:when test="$action = 'skype'">skype</xsl:when>
      <xsl:when test="$action = 'image'">image</xsl:when>
      <xsl:when test="$action = 'file'">local</xsl:when>
      <xsl:when test="$action = 'person'">person</xsl:when>
      <xsl:when test="$action = 'org'">org</xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="Field" mode="value">
    <xsl:variable name="scheme">
      <xsl:call-template name="scheme"><xsl:with-param name="action" select="@Action"/></xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$scheme != '' and @Value != ''">
        <a href="{$scheme}:{str:encode-uri(@Value, true())}"><xsl:value-of select="@Value"/></a>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="lines"><xsl:with-param name="text" select="@Value"/></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Linked companies and persons, each opening in the quick view. -->
  <xsl:template match="Contact" mode="links">
    <xsl:if test="Companies/Company or Contacts/Contact">
      <h2>Links</h2>
      <table cellspacing="0" cellpadding="1">
        <xsl:for-each select="Companies/Company | Contacts/Contact">
          <tr>
            <td class="label" valign="top"><xsl:value-of select="@Relat"/></td>
            <td class="value" valign="top">
              <a href="idlink:{@ID}"><xsl:value-of select="@Name"/></a>
            </td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- The categories, each listing its contacts. -->
  <xsl:template match="Contact" mode="categories">
    <xsl:if test="Categories/Category">
      <h2>Categories</h2>
      <p>
        <xsl:for-each select="Categories/Category">
          <xsl:if test="position() &gt; 1"><xsl:text>, </xsl:text></xsl:if>
          <a href="calink:{@ID}"><xsl:value-of select="@Name"/></a>
        </xsl:for-each>
      </p>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>

<?xml version="1.0" encoding="UTF-8"?>
<!-- One Windows contact file (.contact) as one Contact element of the contacts
     XML: the name parts, the notes, and sections of the phones, e-mail
     addresses, postal addresses, positions, dates, web pages, instant
     messaging addresses and the photo. Labels "Business" send a number or an
     address to the work sections; everything else is personal. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:c="http://schemas.microsoft.com/Contact" exclude-result-prefixes="c">
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:apply-templates select="c:contact[1]"/>
  </xsl:template>

  <xsl:template name="field">
    <xsl:param name="name"/>
    <xsl:param name="value"/>
    <xsl:if test="normalize-space($value) != ''">
      <Field Name="{$name}" Value="{normalize-space($value)}"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="address">
    <xsl:call-template name="field"><xsl:with-param name="name">PO box</xsl:with-param><xsl:with-param name="value" select="c:POBox"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="name">Extended address</xsl:with-param><xsl:with-param name="value" select="c:ExtendedAddress"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="name">Street</xsl:with-param><xsl:with-param name="value" select="c:Street"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="name">City</xsl:with-param><xsl:with-param name="value" select="c:Locality"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="name">Region</xsl:with-param><xsl:with-param name="value" select="c:Region"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="name">Postcode</xsl:with-param><xsl:with-param name="value" select="c:PostalCode"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="name">Country</xsl:with-param><xsl:with-param name="value" select="c:Country"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="c:contact">
    <xsl:variable name="n" select="c:NameCollection/c:Name[1]"/>
    <xsl:variable name="company" select="normalize-space(c:PositionCollection/c:Position[1]/c:Company)"/>
    <xsl:variable name="parts" select="normalize-space(concat($n/c:GivenName, ' ', $n/c:MiddleName, ' ', $n/c:FamilyName))"/>
    <xsl:variable name="formatted" select="normalize-space($n/c:FormattedName)"/>
    <xsl:variable name="name">
      <xsl:choose>
        <xsl:when test="$formatted != ''"><xsl:value-of select="$formatted"/></xsl:when>
        <xsl:when test="$parts != ''"><xsl:value-of select="$parts"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$company"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="phones" select="c:PhoneNumberCollection/c:PhoneNumber"/>
    <xsl:variable name="business" select="'Business'"/>
    <Contact Name="{$name}" IsCompany="{number($formatted = '' and $parts = '' and $company != '')}"
             GivenName="{normalize-space($n/c:GivenName)}" Surname="{normalize-space($n/c:FamilyName)}"
             MidName="{normalize-space($n/c:MiddleName)}" Title="{normalize-space($n/c:Title)}">
      <xsl:if test="normalize-space(c:Notes) != ''">
        <Notes><xsl:value-of select="c:Notes"/></Notes>
      </xsl:if>
      <Sections>
        <Section Name="Personal">
          <Fields>
            <xsl:for-each select="$phones[c:LabelCollection/c:Label = 'Cellular' and not(c:LabelCollection/c:Label = $business)]">
              <xsl:call-template name="field"><xsl:with-param name="name">Mobile</xsl:with-param><xsl:with-param name="value" select="c:Number"/></xsl:call-template>
            </xsl:for-each>
            <xsl:for-each select="$phones[c:LabelCollection/c:Label = 'Pager']">
              <xsl:call-template name="field"><xsl:with-param name="name">Pager</xsl:with-param><xsl:with-param name="value" select="c:Number"/></xsl:call-template>
            </xsl:for-each>
            <xsl:for-each select="c:EmailAddressCollection/c:EmailAddress">
              <xsl:call-template name="field"><xsl:with-param name="name">Email</xsl:with-param><xsl:with-param name="value" select="c:Address"/></xsl:call-template>
            </xsl:for-each>
            <xsl:for-each select="c:DateCollection/c:Date[c:LabelCollection/c:Label = 'wab:Birthday']">
              <xsl:call-template name="field"><xsl:with-param name="name">Birthday</xsl:with-param><xsl:with-param name="value" select="substring(normalize-space(c:Value), 1, 10)"/></xsl:call-template>
            </xsl:for-each>
            <xsl:call-template name="field"><xsl:with-param name="name">Nickname</xsl:with-param><xsl:with-param name="value" select="$n/c:NickName"/></xsl:call-template>
            <xsl:call-template name="field"><xsl:with-param name="name">Suffix</xsl:with-param><xsl:with-param name="value" select="$n/c:Suffix"/></xsl:call-template>
            <xsl:for-each select="c:PhotoCollection/c:Photo[c:Value][1]">
              <xsl:variable name="type" select="substring-after(c:Value/@c:ContentType, '/')"/>
              <xsl:variable name="ext">
                <xsl:choose>
                  <xsl:when test="$type = 'jpeg' or $type = ''">jpg</xsl:when>
                  <xsl:otherwise><xsl:value-of select="$type"/></xsl:otherwise>
                </xsl:choose>
              </xsl:variable>
              <Field Name="Photo" Value="photo.{$ext}" Encoding="BASE64" FileType="{$ext}"><xsl:value-of select="translate(c:Value, ' &#9;&#10;&#13;', '')"/></Field>
            </xsl:for-each>
          </Fields>
        </Section>
        <Section Name="Home">
          <Fields>
            <xsl:for-each select="$phones[not(c:LabelCollection/c:Label = $business) and not(c:LabelCollection/c:Label = 'Cellular')
                                          and not(c:LabelCollection/c:Label = 'Pager')]">
              <xsl:call-template name="field">
                <xsl:with-param name="name"><xsl:choose><xsl:when test="c:LabelCollection/c:Label = 'Fax'">Fax</xsl:when><xsl:otherwise>Phone</xsl:otherwise></xsl:choose></xsl:with-param>
                <xsl:with-param name="value" select="c:Number"/>
              </xsl:call-template>
            </xsl:for-each>
            <xsl:for-each select="c:PhysicalAddressCollection/c:PhysicalAddress[not(c:LabelCollection/c:Label = $business)][1]">
              <xsl:call-template name="address"/>
            </xsl:for-each>
          </Fields>
        </Section>
        <Section Name="Work">
          <Fields>
            <xsl:for-each select="c:PositionCollection/c:Position[1]">
              <xsl:if test="$formatted != '' or $parts != ''">
                <xsl:call-template name="field"><xsl:with-param name="name">Company</xsl:with-param><xsl:with-param name="value" select="c:Company"/></xsl:call-template>
              </xsl:if>
              <xsl:call-template name="field"><xsl:with-param name="name">Department</xsl:with-param><xsl:with-param name="value" select="c:Department"/></xsl:call-template>
              <xsl:call-template name="field"><xsl:with-param name="name">Job title</xsl:with-param><xsl:with-param name="value" select="c:JobTitle"/></xsl:call-template>
              <xsl:call-template name="field"><xsl:with-param name="name">Office</xsl:with-param><xsl:with-param name="value" select="c:Office"/></xsl:call-template>
            </xsl:for-each>
            <xsl:for-each select="$phones[c:LabelCollection/c:Label = $business]">
              <xsl:call-template name="field">
                <xsl:with-param name="name">
                  <xsl:choose>
                    <xsl:when test="c:LabelCollection/c:Label = 'Cellular'">Mobile</xsl:when>
                    <xsl:when test="c:LabelCollection/c:Label = 'Fax'">Fax</xsl:when>
                    <xsl:otherwise>Phone</xsl:otherwise>
                  </xsl:choose>
                </xsl:with-param>
                <xsl:with-param name="value" select="c:Number"/>
              </xsl:call-template>
            </xsl:for-each>
          </Fields>
        </Section>
        <Section Name="Office">
          <Fields>
            <xsl:for-each select="c:PhysicalAddressCollection/c:PhysicalAddress[c:LabelCollection/c:Label = $business][1]">
              <xsl:call-template name="address"/>
            </xsl:for-each>
          </Fields>
        </Section>
        <Section Name="Internet">
          <Fields>
            <xsl:for-each select="c:WebsiteCollection/c:Website">
              <xsl:call-template name="field"><xsl:with-param name="name">Web page</xsl:with-param><xsl:with-param name="value" select="c:Value"/></xsl:call-template>
            </xsl:for-each>
            <xsl:for-each select="c:IMAddressCollection/c:IMAddress">
              <xsl:call-template name="field"><xsl:with-param name="name">IM</xsl:with-param><xsl:with-param name="value" select="c:Value"/></xsl:call-template>
            </xsl:for-each>
          </Fields>
        </Section>
        <Section Name="Dates">
          <Fields>
            <xsl:for-each select="c:DateCollection/c:Date[c:LabelCollection/c:Label = 'wab:Anniversary']">
              <xsl:call-template name="field"><xsl:with-param name="name">Anniversary</xsl:with-param><xsl:with-param name="value" select="substring(normalize-space(c:Value), 1, 10)"/></xsl:call-template>
            </xsl:for-each>
          </Fields>
        </Section>
      </Sections>
    </Contact>
  </xsl:template>
</xsl:stylesheet>

/* What a new address book of the legacy layout starts with, run after its
   schema: the same fields as a new book of the current layout, with their
   types and actions (the flag r: the values are offered again as typed
   before; no pattern), the same label groups, and the preference lines that
   name the sections a new person and a new company start with (this layout
   reads a missing preference as empty). The sections themselves follow in
   predefined-sections.sql. The empty legacy book the tests start from is
   made without this script. */

/* Phones: typed so that only phone characters go in; the action dials. */
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Phone', 'phone', 'phone', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Mobile', 'phone', 'phone', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Fax', 'phone', '', '', 0);

/* The Internet. */
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Email', 'email', 'email', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Web page', 'url', 'web', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Skype', 'skype', 'skype', '', 0);

/* Postal address: every part carries the map action, since the mailing
   address, the map and the vCard address are gathered from the fields
   that have it; place names are offered again as they were typed before. */
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Street', 'street', 'map', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('City', 'city', 'map', '', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Region', 'region', 'map', '', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Postcode', 'zip', 'map', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Country', 'nation', 'map', '', 1);

/* Dates: the birthday is the field the birthday search reads. */
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Birthday', 'bday', '', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Anniversary', 'date', '', '', 0);

/* Work and the person. */
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Job title', '', '', '', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Department', '', '', '', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Nickname', '', '', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('Photo', 'photo', 'image', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, Regx, r) VALUES ('File', '', 'file', '', 0);

/* Label groups: each group's labels one per line, in a CDATA section. */
INSERT INTO Profiles (ProfileName, Profile) VALUES ('OrvendLabels',
'<GS><G Name="Phones"><![CDATA[Phone
Mobile
Fax]]></G><G Name="Address"><![CDATA[Street
City
Region
Postcode
Country]]></G><G Name="Internet"><![CDATA[Email
Web page
Skype]]></G><G Name="Dates"><![CDATA[Birthday
Anniversary]]></G><G Name="Work"><![CDATA[Job title
Department
Phone
Email]]></G></GS>');

/* The sections a new contact starts with; the other preferences start
   empty, as this layout reads a missing one, until the program saves them. */
INSERT INTO Profiles (ProfileName, Profile) VALUES ('OrvendProfile', 'PeopleSections=Personal, Work
CompanySections=Company');

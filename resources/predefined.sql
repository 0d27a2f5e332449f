/* What a new address book starts with, run after the schema: the fields a
   user of an address book expects, with their types and actions, and the
   label groups the editor offers as field names. The sections that group
   the fields follow in predefined-sections.sql, which both layouts share.

   Types and actions are names of the field vocabularies; a name outside them
   means none. */

/* Phones: typed so that only phone characters go in; the action dials. */
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Phone', 'phone', 'phone', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Mobile', 'phone', 'phone', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Fax', 'phone', '', 0, 0);

/* The Internet. */
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Email', 'email', 'email', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Web page', 'url', 'web', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Skype', 'skype', 'skype', 0, 0);

/* Postal address: every part carries the map action, since the mailing
   address, the map and the vCard address are gathered from the fields
   that have it; place names are offered again as they were typed before. */
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Street', 'street', 'map', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('City', 'city', 'map', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Region', 'region', 'map', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Postcode', 'zip', 'map', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Country', 'nation', 'map', 1, 0);

/* Dates: the birthday is the field the birthday search reads. */
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Birthday', 'bday', '', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Anniversary', 'date', '', 0, 0);

/* Work and the person. */
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Job title', '', '', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Department', '', '', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Nickname', '', '', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Photo', 'photo', 'image', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('File', '', 'file', 0, 0);

/* Label groups: each group's labels one per line, in a CDATA section. */
INSERT INTO vlprofiles (profilename, profile) VALUES ('OrvendLabels',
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

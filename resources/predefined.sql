/* What a new address book starts with, run after the schema: the fields a
   user of an address book expects, with their types and actions, the
   sections that group them (a new person gets "Personal" and "Work", a new
   company "Company"), and the label groups the editor offers as field names.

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

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Personal', 'Mobile', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Personal', 'Phone', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Personal', 'Email', 3);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Personal', 'Birthday', 4);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Phone', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Email', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Street', 3);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'City', 4);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Postcode', 5);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Country', 6);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Work', 'Job title', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Work', 'Phone', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Work', 'Mobile', 3);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Work', 'Email', 4);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Phone', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Fax', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Email', 3);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Web page', 4);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Street', 5);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'City', 6);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Postcode', 7);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Company', 'Country', 8);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Office', 'Department', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Office', 'Street', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Office', 'City', 3);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Office', 'Postcode', 4);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Office', 'Country', 5);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Office', 'Fax', 6);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Internet', 'Email', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Internet', 'Web page', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Internet', 'Skype', 3);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Dates', 'Birthday', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Dates', 'Anniversary', 2);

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

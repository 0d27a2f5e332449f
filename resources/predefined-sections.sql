/* The sections of a new address book of either layout, run after the
   predefined fields: each names the fields it starts with, in order (a new
   person gets "Personal" and "Work", a new company "Company"). */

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

/* The small address book of fixture-book.sql in the legacy layout: the
   same sections, fields, links and categories (sections and fields keyed by
   contact and section name, links in PeopleCompany) for the same contacts,
   whose People and PredefinedSections rows (the same columns in both
   layouts) are taken from fixture-book.sql itself. */
SET GENERATOR G_peopleIdGen1 TO 100;

INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (1, 'Home', 'Ring twice', 1);
INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (1, 'Work', '', 2);
INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (2, 'Home', '', 1);
INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (3, 'Personal', '', 1);
INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (4, 'Home', '', 1);
INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (5, 'Office', '', 1);

INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'Phone', '+1 (555) 010-2030', 1);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'Email', 'john@example.com', 2);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'Birthday', '1980-12-30', 3);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'Street', '1 Main Street', 4);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'City', 'Springfield', 5);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'Zip', '12345', 6);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Home', 'Country', 'USA', 7);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Work', 'Email', 'j.smith@acme.example', 1);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (1, 'Work', 'Email', 'jsmith@acme.example', 2);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (2, 'Home', 'Email', 'ann@example.org', 1);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (2, 'Home', 'Birthday', '1975-01-02', 2);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (2, 'Home', 'Phone', '555-0199', 3);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (3, 'Personal', 'Birthday', '1990-06-15', 1);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (4, 'Home', 'Email', 'hidden@example.net', 1);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (5, 'Office', 'Street', '10 Industrial Road', 1);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (5, 'Office', 'City', 'Shelbyville', 2);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (5, 'Office', 'Zip', '54321', 3);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (5, 'Office', 'Country', 'USA', 4);
INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (5, 'Office', 'Phone', '555 0100', 5);

INSERT INTO PeopleCompany (Main, SubEntry, Relat) VALUES (1, 5, 'Employee');
INSERT INTO PeopleCompany (Main, SubEntry, Relat) VALUES (5, 1, 'Employee');
INSERT INTO PeopleCompany (Main, SubEntry, Relat) VALUES (2, 5, 'Manager');
INSERT INTO PeopleCompany (Main, SubEntry, Relat) VALUES (5, 2, 'Manager');
INSERT INTO PeopleCompany (Main, SubEntry, Relat) VALUES (1, 2, 'Friend');

INSERT INTO Categories (Id, Category, ParentId, IsCompany, OrderNo) VALUES (1, 'Friends', 0, 0, 1);
INSERT INTO Categories (Id, Category, ParentId, IsCompany, OrderNo) VALUES (2, 'School', 1, 0, 1);
INSERT INTO Categories (Id, Category, ParentId, IsCompany, OrderNo) VALUES (3, 'Family', 0, 0, 2);
INSERT INTO Categories (Id, Category, ParentId, IsCompany, OrderNo) VALUES (10, 'Suppliers', 0, 1, 1);
INSERT INTO Categories (Id, Category, ParentId, IsCompany, OrderNo) VALUES (11, 'A/B Partners', 0, 1, 2);
SET GENERATOR G_categoriesIdGen0 TO 100;

INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (1, 1);
INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (2, 2);
INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (3, 3);
INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (4, 1);
INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (5, 10);

INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Phone', 'phone', 'phone', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Email', 'email', 'email', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Birthday', 'bday', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Street', 'street', 'map', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('City', 'city', '', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Zip', 'zip', '', 0);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Country', 'nation', '', 1);
INSERT INTO ValidateRules (FieldName, FieldType, FieldAction, r) VALUES ('Photo', 'photo', 'image', 0);

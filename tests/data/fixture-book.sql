/* A small address book for tests. Ids are fixed so that tests can name them:
   persons 1-4 (4 hidden under mask 1), companies 5-6, categories 1-3 people
   tree and 10-11 company tree. */
INSERT INTO People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, Mailing, MailingIsOrg)
  VALUES (1, 'John Smith', 'Smith', 'John', '', 'Dr.', 'Met at the fair.
Second line.', 'J', 0, 1, 'Home', 0);
INSERT INTO People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, Mailing, MailingIsOrg)
  VALUES (2, 'Ann Lee', 'Lee', 'Ann', '', '', '', 'A', 0, 1, '', 5);
INSERT INTO People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, Mailing, MailingIsOrg)
  VALUES (3, 'Zoë Brown', 'Brown', 'Zoë', '', '', '', 'Z', 0, 3, '', 0);
INSERT INTO People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, Mailing, MailingIsOrg)
  VALUES (4, 'Hidden Person', 'Person', 'Hidden', '', '', '', 'H', 0, 2, '', 0);
INSERT INTO People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, Mailing, MailingIsOrg)
  VALUES (5, 'Acme Ltd', '', '', '', '', 'Supplier of everything', 'A', 1, 1, 'Office', 0);
INSERT INTO People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, Mailing, MailingIsOrg)
  VALUES (6, 'Beta Corp', '', '', '', '', '', 'B', 1, 1, '', 0);
SET GENERATOR GEN_PEOPLE_ID TO 100;

INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (1, 1, 'Home', 'Ring twice', 1);
INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (2, 1, 'Work', '', 2);
INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (3, 2, 'Home', '', 1);
INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (4, 3, 'Personal', '', 1);
INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (5, 4, 'Home', '', 1);
INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (6, 5, 'Office', '', 1);
SET GENERATOR GEN_SECTIONS_ID TO 100;

INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (1, 1, 1, 'Phone', '+1 (555) 010-2030', 1);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (2, 1, 1, 'Email', 'john@example.com', 2);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (3, 1, 1, 'Birthday', '1980-12-30', 3);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (4, 1, 1, 'Street', '1 Main Street', 4);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (5, 1, 1, 'City', 'Springfield', 5);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (6, 1, 1, 'Zip', '12345', 6);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (7, 1, 1, 'Country', 'USA', 7);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (8, 1, 2, 'Email', 'j.smith@acme.example', 1);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (9, 1, 2, 'Email', 'jsmith@acme.example', 2);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (10, 2, 3, 'Email', 'ann@example.org', 1);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (11, 2, 3, 'Birthday', '1975-01-02', 2);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (12, 2, 3, 'Phone', '555-0199', 3);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (13, 3, 4, 'Birthday', '1990-06-15', 1);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (14, 4, 5, 'Email', 'hidden@example.net', 1);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (15, 5, 6, 'Street', '10 Industrial Road', 1);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (16, 5, 6, 'City', 'Shelbyville', 2);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (17, 5, 6, 'Zip', '54321', 3);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (18, 5, 6, 'Country', 'USA', 4);
INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (19, 5, 6, 'Phone', '555 0100', 5);
SET GENERATOR GEN_SECTIONFIELDS_ID TO 100;

INSERT INTO ContactsRelationships (ContactId, Other, Relationship) VALUES (1, 5, 'Employee');
INSERT INTO ContactsRelationships (ContactId, Other, Relationship) VALUES (5, 1, 'Employee');
INSERT INTO ContactsRelationships (ContactId, Other, Relationship) VALUES (2, 5, 'Manager');
INSERT INTO ContactsRelationships (ContactId, Other, Relationship) VALUES (5, 2, 'Manager');
INSERT INTO ContactsRelationships (ContactId, Other, Relationship) VALUES (1, 2, 'Friend');

INSERT INTO Categories (Id, Name, ParentId, IsCompany, OrderNo) VALUES (1, 'Friends', 0, 0, 1);
INSERT INTO Categories (Id, Name, ParentId, IsCompany, OrderNo) VALUES (2, 'School', 1, 0, 1);
INSERT INTO Categories (Id, Name, ParentId, IsCompany, OrderNo) VALUES (3, 'Family', 0, 0, 2);
INSERT INTO Categories (Id, Name, ParentId, IsCompany, OrderNo) VALUES (10, 'Suppliers', 0, 1, 1);
INSERT INTO Categories (Id, Name, ParentId, IsCompany, OrderNo) VALUES (11, 'A/B Partners', 0, 1, 2);
SET GENERATOR GEN_CATEGORIES_ID TO 100;

INSERT INTO PeopleCategory VALUES (1, 1);
INSERT INTO PeopleCategory VALUES (2, 2);
INSERT INTO PeopleCategory VALUES (3, 3);
INSERT INTO PeopleCategory VALUES (4, 1);
INSERT INTO PeopleCategory VALUES (5, 10);

INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Phone', 'phone', 'phone', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Email', 'email', 'email', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Birthday', 'bday', '', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Street', 'street', 'map', 0, 1);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('City', 'city', '', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Zip', 'zip', '', 0, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Country', 'nation', '', 1, 0);
INSERT INTO PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) VALUES ('Photo', 'photo', 'image', 0, 0);

INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Phone', 1);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Email', 2);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Home', 'Street', 3);
INSERT INTO PredefinedSections (SectionName, FieldName, OrderNo) VALUES ('Work', 'Email', 1);

/* A book of the legacy edition at database version 2.0, the oldest the
   upgrade takes: the tests make the books of every later version from it
   with the shipped upgrade scripts. No version row: books of that release
   had none. */

CREATE GENERATOR G_peopleIdGen1;
CREATE GENERATOR G_categoriesIdGen0;

CREATE TABLE People (
    Id            INTEGER NOT NULL,
    FullName      VARCHAR(250) NOT NULL,
    Surname       VARCHAR(100),
    GivenName     VARCHAR(100),
    MidName       VARCHAR(100),
    Title         VARCHAR(100),
    Notes         BLOB SUB_TYPE TEXT,
    Initial       VARCHAR(1),
    IsCompany     INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_PEOPLE PRIMARY KEY (Id)
);
CREATE UNIQUE INDEX IDXNAME2 ON People (FullName, IsCompany);

CREATE TABLE Sections (
    PeopleId    INTEGER NOT NULL,
    Name        VARCHAR(100) NOT NULL,
    SectionMemo BLOB SUB_TYPE TEXT,
    OrderNo     INTEGER
);
CREATE INDEX IDX_SECTIONS_PEOPLE ON Sections (PeopleId, Name);

CREATE TABLE SectionFields (
    PeopleId     INTEGER NOT NULL,
    SectionName  VARCHAR(100) NOT NULL,
    FieldName    VARCHAR(100),
    FieldValue   VARCHAR(250),
    OrderNo      INTEGER DEFAULT 0
);
CREATE INDEX IDX_SECTIONFIELDS_PEOPLE ON SectionFields (PeopleId, SectionName);

CREATE TABLE PeopleCompany (
    Main     INTEGER NOT NULL,
    SubEntry INTEGER NOT NULL
);
CREATE INDEX IDX_PEOPLECOMPANY_MAIN ON PeopleCompany (Main);
CREATE INDEX IDX_PEOPLECOMPANY_SUBENTRY ON PeopleCompany (SubEntry);

CREATE TABLE PeopleCategory (
    PeopleId   INTEGER NOT NULL,
    CategoryId INTEGER NOT NULL
);
CREATE INDEX IDX_PEOPLECATEGORY_PEOPLE ON PeopleCategory (PeopleId);
CREATE INDEX IDX_PEOPLECATEGORY_CAT ON PeopleCategory (CategoryId);

CREATE TABLE Categories (
    Id        INTEGER NOT NULL,
    Category  VARCHAR(100) NOT NULL,
    IsCompany INTEGER DEFAULT 0 NOT NULL,
    OrderNo   INTEGER DEFAULT 0,
    CONSTRAINT PK_CATEGORIES PRIMARY KEY (Id)
);

CREATE TABLE ValidateRules (
    FieldName   VARCHAR(100) NOT NULL,
    FieldType   VARCHAR(20),
    FieldAction VARCHAR(20),
    Regx        VARCHAR(250)
);
CREATE INDEX IDX_VALIDATERULES_NAME ON ValidateRules (FieldName);

CREATE TABLE PredefinedSections (
    SectionName VARCHAR(100) NOT NULL,
    FieldName   VARCHAR(100) NOT NULL,
    OrderNo     INTEGER DEFAULT 0
);

CREATE TABLE Profiles (
    ProfileName VARCHAR(100) NOT NULL,
    Profile     BLOB SUB_TYPE TEXT
);

CREATE TABLE LayoutProfiles (
    ProfileName VARCHAR(100) NOT NULL,
    Profile     BLOB SUB_TYPE TEXT
);

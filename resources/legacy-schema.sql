/* Address book database of the legacy edition, at database version 2.9.
   The legacy program never creates or alters tables: this script makes
   books of that layout for tests and for trying the legacy program out.
   Run by the program's own script runner: statements end with ";" until a
   SET TERM line changes the terminator. Identifiers are unquoted, so
   Firebird keeps them upper-cased (PeopleId and PeopleID, Surname and
   SurName name one column). Every text column is UTF8 (the database's
   default character set). */

/* Ids come from these two; the program takes the next value first and then
   inserts the row with it. */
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
    /* No insert of the program names LevelBit; a new contact belongs to the
       first region, so the lists under the mask 1 show it. */
    LevelBit      INTEGER DEFAULT 1,
    CreateDate    TIMESTAMP,
    DateModified  TIMESTAMP,
    FullNameTime  TIMESTAMP,
    SurnameTime   TIMESTAMP,
    GivenNameTime TIMESTAMP,
    MidNameTime   TIMESTAMP,
    TitleTime     TIMESTAMP,
    NotesTime     TIMESTAMP,
    Mailing       VARCHAR(100),
    MailingIsOrg  INTEGER DEFAULT 0,
    CONSTRAINT PK_PEOPLE PRIMARY KEY (Id)
);
/* A unique index, not a constraint: the error of a second contact of one
   name and kind says "duplicate" and names IDXNAME2, which is how the
   program recognises it. */
CREATE UNIQUE INDEX IDXNAME2 ON People (FullName, IsCompany);
CREATE INDEX IDX_PEOPLE_INITIAL ON People (IsCompany, Initial);

/* Sections and fields have no ids: a section is addressed by its contact
   and name, a field by contact, section name and field name (with OrderNo
   or FieldValue where names repeat). No foreign keys: the program deletes a
   contact's rows table by table in an order of its own. */
CREATE TABLE Sections (
    PeopleId    INTEGER NOT NULL,
    Name        VARCHAR(100) NOT NULL,
    SectionMemo BLOB SUB_TYPE TEXT,
    OrderNo     INTEGER DEFAULT 0
);
CREATE INDEX IDX_SECTIONS_PEOPLE ON Sections (PeopleId, Name);

CREATE TABLE SectionFields (
    PeopleId     INTEGER NOT NULL,
    SectionName  VARCHAR(100) NOT NULL,
    FieldName    VARCHAR(100),
    FieldValue   VARCHAR(700),
    OrderNo      INTEGER DEFAULT 0,
    DateModified TIMESTAMP
);
CREATE INDEX IDX_SECTIONFIELDS_PEOPLE ON SectionFields (PeopleId, SectionName);
CREATE INDEX IDX_SECTIONFIELDS_NAME ON SectionFields (FieldName);

/* Main lists SubEntry among its related contacts. Relat is null for a
   relationship recorded before database version 2.2. */
CREATE TABLE PeopleCompany (
    Main     INTEGER NOT NULL,
    SubEntry INTEGER NOT NULL,
    Relat    VARCHAR(64)
);
CREATE INDEX IDX_PEOPLECOMPANY_MAIN ON PeopleCompany (Main);
CREATE INDEX IDX_PEOPLECOMPANY_SUBENTRY ON PeopleCompany (SubEntry);

/* The column order matters: some inserts give the values without names.
   No key: adding a contact to a category it is in already is not an error. */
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
    ParentId  INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_CATEGORIES PRIMARY KEY (Id)
);
CREATE INDEX IDX_CATEGORIES_PARENT ON Categories (ParentId, IsCompany);

/* The predefined fields; r is 1 for a field that keeps a history. */
CREATE TABLE ValidateRules (
    FieldName   VARCHAR(100) NOT NULL,
    FieldType   VARCHAR(20),
    FieldAction VARCHAR(20),
    Regx        VARCHAR(250),
    r           INTEGER DEFAULT 0
);
CREATE INDEX IDX_VALIDATERULES_NAME ON ValidateRules (FieldName);

CREATE TABLE PredefinedSections (
    SectionName VARCHAR(100) NOT NULL,
    FieldName   VARCHAR(100) NOT NULL,
    OrderNo     INTEGER DEFAULT 0
);

/* Named texts: OrvendProfile (the preferences), OrvendRegister (the
   database version line) and OrvendLabels (the label groups). */
CREATE TABLE Profiles (
    ProfileName VARCHAR(100) NOT NULL,
    Profile     BLOB SUB_TYPE TEXT
);

CREATE TABLE LayoutProfiles (
    ProfileName VARCHAR(100) NOT NULL,
    Profile     BLOB SUB_TYPE TEXT
);

/* Both logs take positional inserts: keep the column order. */
CREATE TABLE DeletionLog (
    PeopleID     INTEGER NOT NULL,
    DeletionTime TIMESTAMP
);

CREATE TABLE FieldDeletionLog (
    PeopleID    INTEGER NOT NULL,
    SectionName VARCHAR(100),
    FieldName   VARCHAR(100),
    ChangeTime  TIMESTAMP
);
CREATE INDEX IDX_FIELDDELETIONLOG_PEOPLE ON FieldDeletionLog (PeopleID);

CREATE TABLE surnames (
    surname VARCHAR(10) NOT NULL
);

SET TERM ^ ;

/* The database keeps the creation time, the time of the last change and
   the change time of each name and notes column; the change reader of the
   synchronisation reads them. */
CREATE TRIGGER People_BI FOR People ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.LevelBit IS NULL) THEN NEW.LevelBit = 1;
    IF (NEW.MailingIsOrg IS NULL) THEN NEW.MailingIsOrg = 0;
    NEW.CreateDate = CURRENT_TIMESTAMP;
    NEW.DateModified = CURRENT_TIMESTAMP;
    NEW.FullNameTime = CURRENT_TIMESTAMP;
    NEW.SurnameTime = CURRENT_TIMESTAMP;
    NEW.GivenNameTime = CURRENT_TIMESTAMP;
    NEW.MidNameTime = CURRENT_TIMESTAMP;
    NEW.TitleTime = CURRENT_TIMESTAMP;
    NEW.NotesTime = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER People_BU FOR People ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
    /* Only the database keeps these times; a statement cannot move them. */
    NEW.CreateDate = OLD.CreateDate;
    NEW.DateModified = CURRENT_TIMESTAMP;
    NEW.FullNameTime = OLD.FullNameTime;
    NEW.SurnameTime = OLD.SurnameTime;
    NEW.GivenNameTime = OLD.GivenNameTime;
    NEW.MidNameTime = OLD.MidNameTime;
    NEW.TitleTime = OLD.TitleTime;
    NEW.NotesTime = OLD.NotesTime;
    IF (NEW.FullName IS DISTINCT FROM OLD.FullName) THEN NEW.FullNameTime = CURRENT_TIMESTAMP;
    IF (NEW.Surname IS DISTINCT FROM OLD.Surname) THEN NEW.SurnameTime = CURRENT_TIMESTAMP;
    IF (NEW.GivenName IS DISTINCT FROM OLD.GivenName) THEN NEW.GivenNameTime = CURRENT_TIMESTAMP;
    IF (NEW.MidName IS DISTINCT FROM OLD.MidName) THEN NEW.MidNameTime = CURRENT_TIMESTAMP;
    IF (NEW.Title IS DISTINCT FROM OLD.Title) THEN NEW.TitleTime = CURRENT_TIMESTAMP;
    IF (NEW.Notes IS DISTINCT FROM OLD.Notes) THEN NEW.NotesTime = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER SectionFields_BI FOR SectionFields ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    NEW.DateModified = CURRENT_TIMESTAMP;
END^

/* A field row carries its section's name, so renaming the section changes
   the row as a peer sees it: the time moves with the section name too. */
CREATE TRIGGER SectionFields_BU FOR SectionFields ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
    NEW.DateModified = OLD.DateModified;
    IF (NEW.FieldValue IS DISTINCT FROM OLD.FieldValue OR NEW.FieldName IS DISTINCT FROM OLD.FieldName
        OR NEW.SectionName IS DISTINCT FROM OLD.SectionName) THEN
        NEW.DateModified = CURRENT_TIMESTAMP;
END^

/* The functions the list and search queries call; those both layouts share
   stand in functions.sql, run before this script. Ids and region masks
   are 32-bit here. */

CREATE FUNCTION bit_and (a INTEGER, b INTEGER) RETURNS INTEGER AS
BEGIN
    RETURN BIN_AND(COALESCE(a, 0), COALESCE(b, 0));
END^

SET TERM ; ^

/* The book is at the level the legacy program upgrades to, so it runs no
   upgrade step on it. */
INSERT INTO Profiles (ProfileName, Profile) VALUES ('OrvendRegister', 'DbVersion=2.9');

/* Two-character family names, for splitting names written without blanks. */
INSERT INTO surnames (surname) VALUES ('欧阳');
INSERT INTO surnames (surname) VALUES ('司马');
INSERT INTO surnames (surname) VALUES ('上官');
INSERT INTO surnames (surname) VALUES ('诸葛');
INSERT INTO surnames (surname) VALUES ('东方');
INSERT INTO surnames (surname) VALUES ('皇甫');
INSERT INTO surnames (surname) VALUES ('尉迟');
INSERT INTO surnames (surname) VALUES ('公孙');
INSERT INTO surnames (surname) VALUES ('慕容');
INSERT INTO surnames (surname) VALUES ('长孙');
INSERT INTO surnames (surname) VALUES ('宇文');
INSERT INTO surnames (surname) VALUES ('司徒');
INSERT INTO surnames (surname) VALUES ('夏侯');
INSERT INTO surnames (surname) VALUES ('轩辕');
INSERT INTO surnames (surname) VALUES ('令狐');
INSERT INTO surnames (surname) VALUES ('端木');
INSERT INTO surnames (surname) VALUES ('西门');
INSERT INTO surnames (surname) VALUES ('南宫');

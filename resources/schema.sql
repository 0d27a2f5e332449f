/* Address book database of the current edition.
   Run by the program's own script runner: statements end with ";" until a
   SET TERM line changes the terminator. Identifiers are unquoted, so Firebird
   keeps them upper-cased (VLPROFILES marks a database of this layout). */

CREATE GENERATOR GEN_PEOPLE_ID;
CREATE GENERATOR GEN_SECTIONS_ID;
CREATE GENERATOR GEN_SECTIONFIELDS_ID;
CREATE GENERATOR GEN_CATEGORIES_ID;

CREATE EXCEPTION E_DUPLICATE_CATEGORY 'Duplicate category name on this level';

CREATE TABLE People (
    Id            BIGINT NOT NULL,
    OwnerId       INTEGER DEFAULT 1 NOT NULL,
    FullName      VARCHAR(250) NOT NULL,
    Surname       VARCHAR(100),
    GivenName     VARCHAR(100),
    MidName       VARCHAR(100),
    Title         VARCHAR(100),
    Notes         BLOB SUB_TYPE TEXT,
    Initial       VARCHAR(1),
    IsCompany     SMALLINT DEFAULT 0 NOT NULL,
    LevelBit      BIGINT DEFAULT 1,
    CreateDate    TIMESTAMP,
    DateModified  TIMESTAMP,
    FullNameTime  TIMESTAMP,
    SurnameTime   TIMESTAMP,
    GivenNameTime TIMESTAMP,
    MidNameTime   TIMESTAMP,
    TitleTime     TIMESTAMP,
    NotesTime     TIMESTAMP,
    Mailing       VARCHAR(100),
    MailingIsOrg  BIGINT DEFAULT 0,
    CONSTRAINT PK_PEOPLE PRIMARY KEY (Id)
);
/* A unique index, not a constraint: its error names UNQ1_PEOPLE without the
   words "UNIQUE KEY", which mean a duplicate field to the editor. */
CREATE UNIQUE INDEX UNQ1_PEOPLE ON People (FullName, IsCompany);
CREATE INDEX IDX_PEOPLE_INITIAL ON People (IsCompany, Initial);

/* Every ending of two or more characters of a contact's full name in upper
   case, kept by a trigger of People: "the name contains a text" becomes "an
   ending starts with it", which the index answers without reading every name
   when few contacts have it. */
CREATE TABLE NameSuffixes (
    ContactId BIGINT NOT NULL,
    Suffix    VARCHAR(250) NOT NULL,
    CONSTRAINT FK_NAMESUFFIXES_PEOPLE FOREIGN KEY (ContactId) REFERENCES People (Id)
        ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IDX_NAMESUFFIXES_SUFFIX ON NameSuffixes (Suffix);

CREATE TABLE Sections (
    Id        BIGINT NOT NULL,
    ContactId BIGINT NOT NULL,
    Name      VARCHAR(100) NOT NULL,
    Notes     BLOB SUB_TYPE TEXT,
    OrderNo   INTEGER DEFAULT 0,
    CONSTRAINT PK_SECTIONS PRIMARY KEY (Id),
    CONSTRAINT FK_SECTIONS_PEOPLE FOREIGN KEY (ContactId) REFERENCES People (Id) ON DELETE CASCADE
);
CREATE UNIQUE INDEX UNQ1_SECTIONNAMES ON Sections (ContactId, Name);

/* Field values stay within 700 characters so that the unique key over
   section, name and value fits Firebird's index key limit on 16K pages. */
CREATE TABLE SectionFields (
    Id           BIGINT NOT NULL,
    ContactId    BIGINT NOT NULL,
    SectionId    BIGINT NOT NULL,
    FieldName    VARCHAR(100),
    FieldValue   VARCHAR(700),
    OrderNo      INTEGER DEFAULT 0,
    DateModified TIMESTAMP,
    PhoneDigits  VARCHAR(700),
    CONSTRAINT PK_SECTIONFIELDS PRIMARY KEY (Id),
    CONSTRAINT FK_SECTIONFIELDS_SECTIONS FOREIGN KEY (SectionId) REFERENCES Sections (Id) ON DELETE CASCADE,
    CONSTRAINT UNQ_SECTIONFIELDS UNIQUE (SectionId, FieldName, FieldValue)
);
CREATE INDEX IDX_SECTIONFIELDS_CONTACT ON SectionFields (ContactId);
CREATE INDEX IDX_SECTIONFIELDS_NAME ON SectionFields (FieldName);

/* Every ending of two or more of a field value's digits (PhoneDigits), kept
   by the triggers of SectionFields: "the digits contain a text of two or
   more digits" becomes "an ending starts with it", which the index answers
   without reading every field. */
CREATE TABLE PhoneSuffixes (
    FieldId BIGINT NOT NULL,
    Digits  VARCHAR(700) CHARACTER SET ASCII NOT NULL,
    CONSTRAINT FK_PHONESUFFIXES_FIELDS FOREIGN KEY (FieldId) REFERENCES SectionFields (Id)
        ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IDX_PHONESUFFIXES_DIGITS ON PhoneSuffixes (Digits);

CREATE TABLE PredefinedFields (
    OwnerId      INTEGER DEFAULT 1 NOT NULL,
    FieldName    VARCHAR(100) NOT NULL,
    FieldType    VARCHAR(20),
    FieldAction  VARCHAR(20),
    AutoComplete SMALLINT DEFAULT 0,
    MultiLine    SMALLINT DEFAULT 0,
    CONSTRAINT UNQ_PREDEFINEDFIELDS UNIQUE (FieldName)
);

CREATE TABLE PredefinedSections (
    OwnerId     INTEGER DEFAULT 1 NOT NULL,
    SectionName VARCHAR(100) NOT NULL,
    FieldName   VARCHAR(100) NOT NULL,
    OrderNo     INTEGER DEFAULT 0,
    CONSTRAINT UNQ_PREDEFINEDSECTIONS UNIQUE (SectionName, FieldName)
);

CREATE TABLE Categories (
    Id        BIGINT NOT NULL,
    OwnerId   INTEGER DEFAULT 1 NOT NULL,
    Name      VARCHAR(100) NOT NULL,
    ParentId  BIGINT DEFAULT 0 NOT NULL,
    IsCompany SMALLINT DEFAULT 0 NOT NULL,
    OrderNo   INTEGER DEFAULT 0,
    CONSTRAINT PK_CATEGORIES PRIMARY KEY (Id),
    CONSTRAINT UNQ_CATEGORIES UNIQUE (ParentId, IsCompany, Name)
);

/* The column order matters: some inserts give the values without names. */
CREATE TABLE PeopleCategory (
    ContactId  BIGINT NOT NULL,
    CategoryId BIGINT NOT NULL,
    CONSTRAINT PK_PEOPLECATEGORY PRIMARY KEY (ContactId, CategoryId)
);
CREATE INDEX IDX_PEOPLECATEGORY_CAT ON PeopleCategory (CategoryId);

CREATE TABLE ContactsRelationships (
    ContactId    BIGINT NOT NULL,
    Other        BIGINT NOT NULL,
    Relationship VARCHAR(100)
);
CREATE INDEX IDX_RELATIONSHIPS_CONTACT ON ContactsRelationships (ContactId);
CREATE INDEX IDX_RELATIONSHIPS_OTHER ON ContactsRelationships (Other);

CREATE TABLE Profiles (
    OwnerId        INTEGER DEFAULT 1 NOT NULL,
    WindowsOptions BLOB SUB_TYPE TEXT
);

CREATE TABLE vlprofiles (
    profilename VARCHAR(100) NOT NULL,
    profile     BLOB SUB_TYPE TEXT
);

CREATE TABLE LayoutProfiles (
    OwnerId INTEGER DEFAULT 1 NOT NULL,
    Name    VARCHAR(100) NOT NULL,
    Profile BLOB SUB_TYPE TEXT
);

CREATE TABLE DeletionLog (
    ContactId    BIGINT NOT NULL,
    DeletionTime TIMESTAMP,
    OwnerId      INTEGER DEFAULT 1
);

CREATE TABLE FieldDeletionLog (
    OwnerId     INTEGER DEFAULT 1,
    ContactId   BIGINT NOT NULL,
    SectionName VARCHAR(100),
    FieldName   VARCHAR(100),
    ChangeTime  TIMESTAMP
);

CREATE TABLE surnames (
    surname VARCHAR(10) NOT NULL
);

SET TERM ^ ;

CREATE TRIGGER People_BI FOR People ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.Id IS NULL) THEN NEW.Id = GEN_ID(GEN_PEOPLE_ID, 1);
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

CREATE TRIGGER Sections_BI FOR Sections ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.Id IS NULL) THEN NEW.Id = GEN_ID(GEN_SECTIONS_ID, 1);
END^

CREATE TRIGGER SectionFields_BI FOR SectionFields ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.Id IS NULL) THEN NEW.Id = GEN_ID(GEN_SECTIONFIELDS_ID, 1);
    NEW.DateModified = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER SectionFields_BU FOR SectionFields ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
    NEW.DateModified = OLD.DateModified;
    IF (NEW.FieldValue IS DISTINCT FROM OLD.FieldValue OR NEW.FieldName IS DISTINCT FROM OLD.FieldName) THEN
        NEW.DateModified = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER Categories_BI FOR Categories ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.Id IS NULL) THEN NEW.Id = GEN_ID(GEN_CATEGORIES_ID, 1);
END^

CREATE PROCEDURE Insert_Person (
    OwnerId BIGINT, Initial VARCHAR(1), FullName VARCHAR(250), surname VARCHAR(100),
    givenName VARCHAR(100), MiddleName VARCHAR(100), Title VARCHAR(100), Notes BLOB SUB_TYPE TEXT)
RETURNS (id BIGINT) AS
BEGIN
    id = GEN_ID(GEN_PEOPLE_ID, 1);
    INSERT INTO People (Id, OwnerId, Initial, FullName, Surname, GivenName, MidName, Title, Notes, IsCompany)
    VALUES (:id, :OwnerId, :Initial, :FullName, :surname, :givenName, :MiddleName, :Title, :Notes, 0);
END^

CREATE PROCEDURE Insert_Company (
    OwnerId BIGINT, Initial VARCHAR(1), FullName VARCHAR(250), Notes BLOB SUB_TYPE TEXT)
RETURNS (Id BIGINT) AS
BEGIN
    Id = GEN_ID(GEN_PEOPLE_ID, 1);
    INSERT INTO People (Id, OwnerId, Initial, FullName, Surname, GivenName, MidName, Title, Notes, IsCompany)
    VALUES (:Id, :OwnerId, :Initial, :FullName, '', '', '', '', :Notes, 1);
END^

CREATE PROCEDURE Insert_section (
    contactId BIGINT, SectionName VARCHAR(100), Notes BLOB SUB_TYPE TEXT, orderNo INTEGER)
RETURNS (Id BIGINT) AS
BEGIN
    Id = GEN_ID(GEN_SECTIONS_ID, 1);
    INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo)
    VALUES (:Id, :contactId, :SectionName, :Notes, :orderNo);
END^

CREATE PROCEDURE Insert_field (
    contactId BIGINT, sectionId BIGINT, FieldName VARCHAR(100), FieldValue VARCHAR(700), orderNo INTEGER)
RETURNS (Id BIGINT) AS
BEGIN
    Id = GEN_ID(GEN_SECTIONFIELDS_ID, 1);
    INSERT INTO SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo)
    VALUES (:Id, :contactId, :sectionId, :FieldName, :FieldValue, :orderNo);
END^

CREATE PROCEDURE Insert_Category (
    OwnerId BIGINT, Name VARCHAR(100), ParentId BIGINT, isCompany INTEGER, OrderNo INTEGER)
RETURNS (id BIGINT) AS
BEGIN
    IF (EXISTS (SELECT 1 FROM Categories c
                WHERE c.ParentId = :ParentId AND c.IsCompany = :isCompany AND c.Name = :Name)) THEN
        EXCEPTION E_DUPLICATE_CATEGORY;
    id = GEN_ID(GEN_CATEGORIES_ID, 1);
    INSERT INTO Categories (Id, OwnerId, Name, ParentId, IsCompany, OrderNo)
    VALUES (:id, :OwnerId, :Name, :ParentId, :isCompany, :OrderNo);
END^

CREATE PROCEDURE Delete_Contact (contactId BIGINT) AS
BEGIN
    DELETE FROM SectionFields WHERE ContactId = :contactId;
    DELETE FROM Sections WHERE ContactId = :contactId;
    DELETE FROM PeopleCategory WHERE ContactId = :contactId;
    DELETE FROM ContactsRelationships WHERE ContactId = :contactId OR Other = :contactId;
    DELETE FROM People WHERE Id = :contactId;
END^

CREATE PROCEDURE Update_section (
    SectionId BIGINT, SectionName VARCHAR(100), Notes BLOB SUB_TYPE TEXT, orderNo INTEGER) AS
BEGIN
    UPDATE Sections SET Name = :SectionName, Notes = :Notes, OrderNo = :orderNo WHERE Id = :SectionId;
END^

CREATE PROCEDURE UPDATE_FIELD (
    FieldId BIGINT, FieldName VARCHAR(100), FieldValue VARCHAR(700), orderNo INTEGER) AS
BEGIN
    UPDATE SectionFields SET FieldName = :FieldName, FieldValue = :FieldValue, OrderNo = :orderNo
    WHERE Id = :FieldId;
END^

/* The functions the list and search queries call; those both layouts share
   stand in functions.sql, run before this script. */

CREATE FUNCTION bit_and (a BIGINT, b BIGINT) RETURNS BIGINT AS
BEGIN
    RETURN BIN_AND(COALESCE(a, 0), COALESCE(b, 0));
END^

/* The digits of each field value for the phone searches, so that a search
   compares a column instead of calling purephone on every row. */
CREATE TRIGGER SectionFields_Digits FOR SectionFields ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS
BEGIN
    NEW.PhoneDigits = purephone(NEW.FieldValue);
END^

/* The two suffix triggers write their loop out: a selectable procedure of
   the endings, called for every row, made an insert into People 8% slower. */
CREATE TRIGGER SectionFields_Suffixes FOR SectionFields ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS
DECLARE i INTEGER = 1;
DECLARE n INTEGER;
BEGIN
    IF (UPDATING) THEN
    BEGIN
        IF (NEW.Id = OLD.Id AND NEW.PhoneDigits IS NOT DISTINCT FROM OLD.PhoneDigits) THEN EXIT;
        DELETE FROM PhoneSuffixes WHERE FieldId = OLD.Id OR FieldId = NEW.Id;
    END
    n = COALESCE(CHAR_LENGTH(NEW.PhoneDigits), 0) - 1;
    WHILE (i <= n) DO
    BEGIN
        INSERT INTO PhoneSuffixes (FieldId, Digits) VALUES (NEW.Id, SUBSTRING(NEW.PhoneDigits FROM :i));
        i = i + 1;
    END
END^

CREATE TRIGGER People_Suffixes FOR People ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS
DECLARE i INTEGER = 1;
DECLARE n INTEGER;
DECLARE name VARCHAR(250);
BEGIN
    IF (UPDATING) THEN
    BEGIN
        IF (NEW.Id = OLD.Id AND NEW.FullName IS NOT DISTINCT FROM OLD.FullName) THEN EXIT;
        DELETE FROM NameSuffixes WHERE ContactId = OLD.Id OR ContactId = NEW.Id;
    END
    name = UPPER(NEW.FullName);
    n = COALESCE(CHAR_LENGTH(name), 0) - 1;
    WHILE (i <= n) DO
    BEGIN
        INSERT INTO NameSuffixes (ContactId, Suffix) VALUES (NEW.Id, SUBSTRING(:name FROM :i));
        i = i + 1;
    END
END^

SET TERM ; ^

INSERT INTO Profiles (OwnerId, WindowsOptions) VALUES (1, NULL);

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

/* Address book database of the current edition.
   Run by the program's own script runner: statements end with ";" until a
   SET TERM line changes the terminator. Identifiers are unquoted, so Firebird
   keeps them upper-cased (VLPROFILES marks a database of this layout). */

CREATE GENERATOR GEN_PEOPLE_ID;
CREATE GENERATOR GEN_SECTIONS_ID;
CREATE GENERATOR GEN_SECTIONFIELDS_ID;
CREATE GENERATOR GEN_CATEGORIES_ID;
CREATE GENERATOR GEN_WORDS_ID;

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
/* The lists walk the names in the order of the Unicode collation rules
   ("order by FullName collate unicode"): this index gives them their first
   rows without sorting the whole book first. */
CREATE INDEX IDX_PEOPLE_NAMEORDER ON People COMPUTED BY (FullName COLLATE UNICODE);
/* The automation cursor walks the names upper-cased ("order by
   upper(FullName)"): this index gives it its ids without upper-casing and
   sorting every name first. Books made before it get it on connect
   (core/db/BookLayout, AddedLayoutIndexes). */
CREATE INDEX IDX_PEOPLE_UPPERNAME ON People COMPUTED BY (UPPER(FullName));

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
   without reading every field. The field's name beside them, with the
   second index, lets the phone search read the endings of the phone fields
   alone, and count them before it reads a field; the search in any field
   goes through the first. Books made before the second index get it on
   connect (core/db/BookLayout, AddedLayoutIndexes). */
CREATE TABLE PhoneSuffixes (
    FieldId   BIGINT NOT NULL,
    Digits    VARCHAR(700) CHARACTER SET ASCII NOT NULL,
    FieldName VARCHAR(100),
    CONSTRAINT FK_PHONESUFFIXES_FIELDS FOREIGN KEY (FieldId) REFERENCES SectionFields (Id)
        ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IDX_PHONESUFFIXES_DIGITS ON PhoneSuffixes (Digits);
CREATE INDEX IDX_PHONESUFFIXES_NAME ON PhoneSuffixes (FieldName, Digits);

/* The words of the field values, for the searches "a field value contains
   the text" (the quick search). Blanks, tabs, line ends and the ASCII
   punctuation part the upper-cased value into words. Each word of the text
   then lies in a word of every value that contains the text: inside it, at
   its start or end, or the whole of it where the text has a parting
   character beside it; and two words of the text parted by such characters
   lie in two words that follow each other. Looking up one such word, or two
   that follow each other, therefore finds every value that can contain the
   text, through an index, and the text itself then decides.
   Each distinct word is kept once (Words) with its endings of two or more
   characters, each cut to its first 12 (WordSuffixes). FieldWords ties a
   field to each of its words, with the field's name (for the searches by
   field type) and the first 12 characters of the word that follows; words
   of digits alone are left to the endings of the digits (PhoneSuffixes).
   NameWords ties each contact to the words of its full name alike (the
   people list's search by name). The triggers of SectionFields and People
   keep them. Words that no field or name uses any more stay, unused. */
CREATE TABLE Words (
    Id   BIGINT NOT NULL,
    Word VARCHAR(700) NOT NULL,
    CONSTRAINT PK_WORDS PRIMARY KEY (Id)
);
CREATE INDEX IDX_WORDS_WORD ON Words (Word);

CREATE TABLE WordSuffixes (
    WordId BIGINT NOT NULL,
    Suffix VARCHAR(12) NOT NULL
);
CREATE INDEX IDX_WORDSUFFIXES_SUFFIX ON WordSuffixes (Suffix);

CREATE TABLE FieldWords (
    FieldId   BIGINT NOT NULL,
    WordId    BIGINT NOT NULL,
    FieldName VARCHAR(100),
    NextWord  VARCHAR(12),
    CONSTRAINT FK_FIELDWORDS_FIELDS FOREIGN KEY (FieldId) REFERENCES SectionFields (Id)
        ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IDX_FIELDWORDS_WORD ON FieldWords (WordId, FieldName, NextWord);
CREATE INDEX IDX_FIELDWORDS_NEXT ON FieldWords (WordId, NextWord);

CREATE TABLE NameWords (
    ContactId BIGINT NOT NULL,
    WordId    BIGINT NOT NULL,
    NextWord  VARCHAR(12),
    CONSTRAINT FK_NAMEWORDS_PEOPLE FOREIGN KEY (ContactId) REFERENCES People (Id)
        ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IDX_NAMEWORDS_NEXT ON NameWords (WordId, NextWord);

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

/* The endings of the digits (PhoneSuffixes). The trigger writes its loop
   out: a selectable procedure of the endings, called for every row, made an
   insert 8% slower. */
CREATE TRIGGER SectionFields_Suffixes FOR SectionFields ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS
DECLARE i INTEGER = 1;
DECLARE n INTEGER;
BEGIN
    IF (UPDATING) THEN
    BEGIN
        IF (NEW.Id = OLD.Id AND NEW.PhoneDigits IS NOT DISTINCT FROM OLD.PhoneDigits AND
            NEW.FieldName IS NOT DISTINCT FROM OLD.FieldName) THEN EXIT;
        DELETE FROM PhoneSuffixes WHERE FieldId = OLD.Id OR FieldId = NEW.Id;
    END
    n = COALESCE(CHAR_LENGTH(NEW.PhoneDigits), 0) - 1;
    WHILE (i <= n) DO
    BEGIN
        INSERT INTO PhoneSuffixes (FieldId, Digits, FieldName) VALUES (NEW.Id, SUBSTRING(NEW.PhoneDigits FROM :i), NEW.FieldName);
        i = i + 1;
    END
END^

/* A word's id (Word_Id), the word added with its endings when it is new. */
CREATE PROCEDURE Word_Id (Word VARCHAR(700))
RETURNS (Id BIGINT) AS
DECLARE i INTEGER = 1;
DECLARE n INTEGER;
BEGIN
    SELECT FIRST 1 Id FROM Words WHERE Word = :Word INTO :Id;
    IF (Id IS NOT NULL) THEN EXIT;
    Id = GEN_ID(GEN_WORDS_ID, 1);
    INSERT INTO Words (Id, Word) VALUES (:Id, :Word);
    n = CHAR_LENGTH(Word) - 1;
    WHILE (i <= n) DO
    BEGIN
        INSERT INTO WordSuffixes (WordId, Suffix) VALUES (:Id, SUBSTRING(:Word FROM :i FOR 12));
        i = i + 1;
    END
END^

/* The words of a text (Words_Of), by their ids: the parting characters of
   the upper-cased text become blanks, and each word between two blanks
   comes with the first 12 characters of the next one. With SkipDigits set,
   words of digits alone are passed over (they still show as the next word). */
CREATE PROCEDURE Words_Of (Text VARCHAR(700), SkipDigits SMALLINT)
RETURNS (WordId BIGINT, NextWord VARCHAR(12)) AS
DECLARE v VARCHAR(701);
DECLARE n INTEGER;
DECLARE p INTEGER = 0;
DECLARE q INTEGER;
DECLARE w VARCHAR(700);
DECLARE word VARCHAR(700);
BEGIN
    IF (Text IS NULL) THEN EXIT;
    v = UPPER(Text) || ' ';
    v = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(v, ASCII_CHAR(9), ' '), ASCII_CHAR(10), ' '), ASCII_CHAR(13), ' '), '!', ' '), '"', ' '), '#', ' ');
    v = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(v, '$', ' '), '%', ' '), '&', ' '), '''', ' '), '(', ' '), ')', ' ');
    v = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(v, '*', ' '), '+', ' '), ',', ' '), '-', ' '), '.', ' '), '/', ' ');
    v = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(v, ':', ' '), ';', ' '), '<', ' '), '=', ' '), '>', ' '), '?', ' ');
    v = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(v, '@', ' '), '[', ' '), '\', ' '), ']', ' '), '^', ' '), '_', ' ');
    v = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(v, '`', ' '), '{', ' '), '|', ' '), '}', ' '), '~', ' ');
    n = CHAR_LENGTH(v);
    WHILE (p <= n) DO
    BEGIN
        /* The next blank, or past the end, where the last word ends. */
        q = IIF(p < n, POSITION(' ', v, p + 1), n + 1);
        IF (q > p + 1 OR q > n) THEN
        BEGIN
            w = IIF(q <= n, SUBSTRING(v FROM p + 1 FOR q - p - 1), NULL);
            IF (word IS NOT NULL AND NOT (SkipDigits = 1 AND word SIMILAR TO '[0-9]+')) THEN
            BEGIN
                NextWord = LEFT(w, 12);
                EXECUTE PROCEDURE Word_Id(:word) RETURNING_VALUES :WordId;
                SUSPEND;
            END
            word = w;
        END
        p = q;
    END
END^

/* The words of a new or changed field value. Words of digits alone are left
   out: the endings of the value's digits (PhoneSuffixes) find them. */
CREATE TRIGGER SectionFields_Words FOR SectionFields ACTIVE AFTER INSERT OR UPDATE POSITION 1 AS
DECLARE wordId BIGINT;
DECLARE nextWord VARCHAR(12);
BEGIN
    IF (UPDATING) THEN
    BEGIN
        IF (NEW.Id = OLD.Id AND NEW.FieldValue IS NOT DISTINCT FROM OLD.FieldValue AND
            NEW.FieldName IS NOT DISTINCT FROM OLD.FieldName) THEN EXIT;
        DELETE FROM FieldWords WHERE FieldId = OLD.Id OR FieldId = NEW.Id;
    END
    FOR SELECT WordId, NextWord FROM Words_Of(NEW.FieldValue, 1) INTO :wordId, :nextWord DO
        INSERT INTO FieldWords (FieldId, WordId, FieldName, NextWord) VALUES (NEW.Id, :wordId, NEW.FieldName, :nextWord);
END^

/* The words of a new or changed full name. */
CREATE TRIGGER People_Words FOR People ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS
DECLARE wordId BIGINT;
DECLARE nextWord VARCHAR(12);
BEGIN
    IF (UPDATING) THEN
    BEGIN
        IF (NEW.Id = OLD.Id AND NEW.FullName IS NOT DISTINCT FROM OLD.FullName) THEN EXIT;
        DELETE FROM NameWords WHERE ContactId = OLD.Id OR ContactId = NEW.Id;
    END
    FOR SELECT WordId, NextWord FROM Words_Of(NEW.FullName, 0) INTO :wordId, :nextWord DO
        INSERT INTO NameWords (ContactId, WordId, NextWord) VALUES (NEW.Id, :wordId, :nextWord);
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

/* Legacy book at 2.6: the database keeps the creation time, the time of
   the last change and the change time of each name and notes column of a
   contact, and the change time of each field; the synchronisation's change
   reader reads them. Contacts and fields that are there already count as
   changed now, so that the next synchronisation carries them over. Safe to
   run again: the times are filled only where they are still empty, which
   is before the triggers below exist. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'PEOPLE' AND RDB$FIELD_NAME = 'CREATEDATE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE People ADD CreateDate TIMESTAMP, ADD DateModified TIMESTAMP, '
                          || 'ADD FullNameTime TIMESTAMP, ADD SurnameTime TIMESTAMP, ADD GivenNameTime TIMESTAMP, '
                          || 'ADD MidNameTime TIMESTAMP, ADD TitleTime TIMESTAMP, ADD NotesTime TIMESTAMP';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'SECTIONFIELDS' AND RDB$FIELD_NAME = 'DATEMODIFIED')) THEN
        EXECUTE STATEMENT 'ALTER TABLE SectionFields ADD DateModified TIMESTAMP';
END^

SET TERM ; ^

UPDATE People SET CreateDate = CURRENT_TIMESTAMP, DateModified = CURRENT_TIMESTAMP,
    FullNameTime = CURRENT_TIMESTAMP, SurnameTime = CURRENT_TIMESTAMP, GivenNameTime = CURRENT_TIMESTAMP,
    MidNameTime = CURRENT_TIMESTAMP, TitleTime = CURRENT_TIMESTAMP, NotesTime = CURRENT_TIMESTAMP
WHERE CreateDate IS NULL;
UPDATE SectionFields SET DateModified = CURRENT_TIMESTAMP WHERE DateModified IS NULL;

SET TERM ^ ;

CREATE OR ALTER TRIGGER People_BI FOR People ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.LevelBit IS NULL) THEN NEW.LevelBit = 1;
    NEW.CreateDate = CURRENT_TIMESTAMP;
    NEW.DateModified = CURRENT_TIMESTAMP;
    NEW.FullNameTime = CURRENT_TIMESTAMP;
    NEW.SurnameTime = CURRENT_TIMESTAMP;
    NEW.GivenNameTime = CURRENT_TIMESTAMP;
    NEW.MidNameTime = CURRENT_TIMESTAMP;
    NEW.TitleTime = CURRENT_TIMESTAMP;
    NEW.NotesTime = CURRENT_TIMESTAMP;
END^

CREATE OR ALTER TRIGGER People_BU FOR People ACTIVE BEFORE UPDATE POSITION 0 AS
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

CREATE OR ALTER TRIGGER SectionFields_BI FOR SectionFields ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    NEW.DateModified = CURRENT_TIMESTAMP;
END^

/* A field row carries its section's name, so renaming the section changes
   the row as a peer sees it: the time moves with the section name too. */
CREATE OR ALTER TRIGGER SectionFields_BU FOR SectionFields ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
    NEW.DateModified = OLD.DateModified;
    IF (NEW.FieldValue IS DISTINCT FROM OLD.FieldValue OR NEW.FieldName IS DISTINCT FROM OLD.FieldName
        OR NEW.SectionName IS DISTINCT FROM OLD.SectionName) THEN
        NEW.DateModified = CURRENT_TIMESTAMP;
END^

SET TERM ; ^

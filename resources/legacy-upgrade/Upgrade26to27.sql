/* Legacy book 2.6 -> 2.7: the mailing address of a contact, its section
   (Mailing) and whether a company's address serves (MailingIsOrg). The
   insert trigger gives new contacts the flag's default. Safe to run again. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'PEOPLE' AND RDB$FIELD_NAME = 'MAILING')) THEN
        EXECUTE STATEMENT 'ALTER TABLE People ADD Mailing VARCHAR(100)';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'PEOPLE' AND RDB$FIELD_NAME = 'MAILINGISORG')) THEN
        EXECUTE STATEMENT 'ALTER TABLE People ADD MailingIsOrg INTEGER DEFAULT 0';
END^

CREATE OR ALTER TRIGGER People_BI FOR People ACTIVE BEFORE INSERT POSITION 0 AS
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

SET TERM ; ^

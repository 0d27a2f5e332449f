/* Legacy book 2.2 -> 2.3: a predefined field may keep the history of its
   values (r = 1), and fields are looked up by name. Safe to run again. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'VALIDATERULES' AND RDB$FIELD_NAME = 'R')) THEN
        EXECUTE STATEMENT 'ALTER TABLE ValidateRules ADD r INTEGER DEFAULT 0';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_SECTIONFIELDS_NAME')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IDX_SECTIONFIELDS_NAME ON SectionFields (FieldName)';
END^

SET TERM ; ^

UPDATE ValidateRules SET r = 0 WHERE r IS NULL;

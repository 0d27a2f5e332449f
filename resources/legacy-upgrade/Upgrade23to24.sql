/* Legacy book 2.3 -> 2.4: working regions. LevelBit holds a contact's
   regions as bits; every contact so far belongs to the first region, which
   the lists show under the mask 1. The lists by initial get their index.
   Safe to run again. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'PEOPLE' AND RDB$FIELD_NAME = 'LEVELBIT')) THEN
        EXECUTE STATEMENT 'ALTER TABLE People ADD LevelBit INTEGER DEFAULT 1';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_PEOPLE_INITIAL')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IDX_PEOPLE_INITIAL ON People (IsCompany, Initial)';
END^

/* Ids and region masks are 32-bit in this layout. */
CREATE OR ALTER FUNCTION bit_and (a INTEGER, b INTEGER) RETURNS INTEGER AS
BEGIN
    RETURN BIN_AND(COALESCE(a, 0), COALESCE(b, 0));
END^

SET TERM ; ^

UPDATE People SET LevelBit = 1 WHERE LevelBit IS NULL;

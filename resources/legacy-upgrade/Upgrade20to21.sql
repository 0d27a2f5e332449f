/* Legacy book 2.0 -> 2.1: categories form a tree (ParentId 0 is the top),
   and the two-character family names for splitting names written without
   blanks. Every statement may run again on a book it has already changed:
   the upgrade repeats a step that was cut off before its version was
   written. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'CATEGORIES' AND RDB$FIELD_NAME = 'PARENTID')) THEN
        EXECUTE STATEMENT 'ALTER TABLE Categories ADD ParentId INTEGER DEFAULT 0 NOT NULL';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_CATEGORIES_PARENT')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IDX_CATEGORIES_PARENT ON Categories (ParentId, IsCompany)';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SURNAMES')) THEN
        EXECUTE STATEMENT 'CREATE TABLE surnames (surname VARCHAR(10) NOT NULL)';
END^

SET TERM ; ^

UPDATE OR INSERT INTO surnames (surname) VALUES ('欧阳') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('司马') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('上官') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('诸葛') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('东方') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('皇甫') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('尉迟') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('公孙') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('慕容') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('长孙') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('宇文') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('司徒') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('夏侯') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('轩辕') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('令狐') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('端木') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('西门') MATCHING (surname);
UPDATE OR INSERT INTO surnames (surname) VALUES ('南宫') MATCHING (surname);

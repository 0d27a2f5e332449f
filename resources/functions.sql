/* The functions that both layouts share: the phone digits, dates read under a
   display format and the birthday periods. The build runs this script before
   the layout's own (schema.sql, legacy-schema.sql), whose triggers and queries
   call them. */

SET TERM ^ ;

/* Digits only, so that any way of writing a number compares alike. */
CREATE FUNCTION purephone (phone VARCHAR(700)) RETURNS VARCHAR(700) AS
DECLARE i INTEGER = 1;
DECLARE n INTEGER;
DECLARE c CHAR(1);
DECLARE r VARCHAR(700) = '';
BEGIN
    IF (phone IS NULL) THEN RETURN NULL;
    n = CHAR_LENGTH(phone);
    WHILE (i <= n) DO
    BEGIN
        c = SUBSTRING(phone FROM i FOR 1);
        IF (c BETWEEN '0' AND '9') THEN r = r || c;
        i = i + 1;
    END
    RETURN r;
END^

/* Reads a date written under a display format made of d, dd, M, MM, yy and
   yyyy with any separators, MMM and MMMM for English month names and quoted
   literal text; a two-digit year is 2000-2049 for 00-49 and 1950-1999 for
   50-99. NULL when the value does not fit the format or names no real day. */
CREATE FUNCTION fud_pchartodate (fmt VARCHAR(50), val VARCHAR(700)) RETURNS DATE AS
DECLARE fi INTEGER = 1;
DECLARE vi INTEGER = 1;
DECLARE fn INTEGER;
DECLARE vn INTEGER;
DECLARE fc CHAR(1);
DECLARE vc CHAR(1);
DECLARE runlen INTEGER;
DECLARE digits VARCHAR(10);
DECLARE word VARCHAR(20);
DECLARE maxdigits INTEGER;
DECLARE y INTEGER;
DECLARE m INTEGER;
DECLARE d INTEGER;
DECLARE r DATE;
BEGIN
    IF (fmt IS NULL OR val IS NULL) THEN RETURN NULL;
    val = TRIM(val);
    fn = CHAR_LENGTH(fmt);
    vn = CHAR_LENGTH(val);
    WHILE (fi <= fn) DO
    BEGIN
        fc = SUBSTRING(fmt FROM fi FOR 1);
        IF (fc IN ('d', 'M', 'y')) THEN
        BEGIN
            runlen = 0;
            WHILE (fi <= fn AND SUBSTRING(fmt FROM fi FOR 1) = fc) DO
            BEGIN
                runlen = runlen + 1;
                fi = fi + 1;
            END
            IF (fc = 'M' AND runlen >= 3) THEN
            BEGIN
                word = '';
                WHILE (vi <= vn AND CHAR_LENGTH(word) < 19) DO
                BEGIN
                    vc = SUBSTRING(val FROM vi FOR 1);
                    IF (UPPER(vc) = LOWER(vc)) THEN LEAVE;
                    word = word || vc;
                    vi = vi + 1;
                END
                IF (CHAR_LENGTH(word) < 3) THEN RETURN NULL;
                m = POSITION(UPPER(LEFT(word, 3)) IN 'JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC');
                IF (m = 0 OR MOD(m - 1, 3) <> 0) THEN RETURN NULL;
                m = (m - 1) / 3 + 1;
            END
            ELSE
            BEGIN
                IF (fc = 'y' AND runlen > 2) THEN maxdigits = 4;
                ELSE maxdigits = 2;
                digits = '';
                WHILE (vi <= vn AND CHAR_LENGTH(digits) < maxdigits AND SUBSTRING(val FROM vi FOR 1) BETWEEN '0' AND '9') DO
                BEGIN
                    digits = digits || SUBSTRING(val FROM vi FOR 1);
                    vi = vi + 1;
                END
                IF (digits = '') THEN RETURN NULL;
                IF (fc = 'd') THEN d = CAST(digits AS INTEGER);
                ELSE IF (fc = 'M') THEN m = CAST(digits AS INTEGER);
                ELSE
                BEGIN
                    y = CAST(digits AS INTEGER);
                    IF (CHAR_LENGTH(digits) <= 2) THEN
                        y = IIF(y < 50, 2000 + y, 1900 + y);
                END
            END
        END
        ELSE IF (fc = '''') THEN
        BEGIN
            /* Quoted text of the format stands for itself. */
            fi = fi + 1;
            WHILE (fi <= fn AND SUBSTRING(fmt FROM fi FOR 1) <> '''') DO
            BEGIN
                IF (vi > vn) THEN RETURN NULL;
                IF (SUBSTRING(val FROM vi FOR 1) <> SUBSTRING(fmt FROM fi FOR 1)) THEN RETURN NULL;
                vi = vi + 1;
                fi = fi + 1;
            END
            fi = fi + 1;
        END
        ELSE
        BEGIN
            /* A separator of the format must meet a separator of the value. */
            IF (vi > vn) THEN RETURN NULL;
            IF (SUBSTRING(val FROM vi FOR 1) BETWEEN '0' AND '9') THEN RETURN NULL;
            vi = vi + 1;
            fi = fi + 1;
        END
    END
    IF (vi <= vn OR y IS NULL OR m IS NULL OR d IS NULL) THEN RETURN NULL;
    IF (m < 1 OR m > 12 OR d < 1 OR d > 31 OR y < 1) THEN RETURN NULL;
    r = CAST(LPAD(y, 4, '0') || '-' || LPAD(m, 2, '0') || '-01' AS DATE);
    IF (d > EXTRACT(DAY FROM DATEADD(-1 DAY TO DATEADD(1 MONTH TO r)))) THEN RETURN NULL;
    RETURN DATEADD(d - 1 DAY TO r);
END^

/* 0 when the month and day lie from the first to the last month and day; a
   first day after the last wraps over the end of the year. Non-zero for NULL. */
CREATE FUNCTION fud_BirthdayBetweenMonthDay (
    bday DATE, m1 INTEGER, d1 INTEGER, m2 INTEGER, d2 INTEGER) RETURNS INTEGER AS
DECLARE k INTEGER;
DECLARE k1 INTEGER;
DECLARE k2 INTEGER;
BEGIN
    IF (bday IS NULL OR m1 IS NULL OR d1 IS NULL OR m2 IS NULL OR d2 IS NULL) THEN RETURN 1;
    k = EXTRACT(MONTH FROM bday) * 100 + EXTRACT(DAY FROM bday);
    k1 = m1 * 100 + d1;
    k2 = m2 * 100 + d2;
    IF (k1 <= k2) THEN
        RETURN IIF(k >= k1 AND k <= k2, 0, 1);
    RETURN IIF(k >= k1 OR k <= k2, 0, 1);
END^

/* The same over the month and day of two dates; a period of a year or more
   holds every birthday. */
CREATE FUNCTION fud_birthdaybetween (bday DATE, first_day DATE, last_day DATE) RETURNS INTEGER AS
BEGIN
    IF (bday IS NULL OR first_day IS NULL OR last_day IS NULL) THEN RETURN 1;
    IF (last_day >= DATEADD(1 YEAR TO first_day)) THEN RETURN 0;
    RETURN fud_BirthdayBetweenMonthDay(bday,
        EXTRACT(MONTH FROM first_day), EXTRACT(DAY FROM first_day),
        EXTRACT(MONTH FROM last_day), EXTRACT(DAY FROM last_day));
END^

SET TERM ; ^

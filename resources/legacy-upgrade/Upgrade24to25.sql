/* Legacy book 2.4 -> 2.5: a field value holds up to 700 characters (notes
   and addresses were cut at 250). Widening a column keeps its values, and
   widening it to the width it has already changes nothing. */

ALTER TABLE SectionFields ALTER COLUMN FieldValue TYPE VARCHAR(700);

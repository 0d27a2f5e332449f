/* Legacy book 2.7 -> 2.8: every section has an order number (0 for one
   that takes no place in the order). The program then numbers each
   contact's ordered sections 1, 2, 3, ... in their old order. Safe to run
   again. */

UPDATE Sections SET OrderNo = 0 WHERE OrderNo IS NULL;
ALTER TABLE Sections ALTER COLUMN OrderNo SET DEFAULT 0;

#pragma once
// The column definition this edition gives the CSV import window's grid:
// 72 columns named 1 to 72, all of the default width, but for column 36 when
// rows without a full name are named by column 5.
//
//   BuildFieldDef(4, false)  == "1,2,3,4"
//   BuildFieldDef(72, true)  == "1,2,...,35,36:$1024,37,...,72"

#include <QByteArray>

namespace legacy {

inline constexpr int kCsvImportColumns = 72;

// "1" and ",n" for n from 2 to ColumnCount; with NameFallback the first
// "36" of that text becomes "36:$1024". The widths describe the columns: the
// grid and the import keep every cell whole.
QByteArray BuildFieldDef(int ColumnCount, bool NameFallback);

} // namespace legacy

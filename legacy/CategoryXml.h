#pragma once
// The legacy edition's category XML: one category tree of a legacy book as
// a file and back. The document, the walk and the import (each category in
// a transaction of its own, failures shown and the next sibling taken) are
// the current edition's; the book is reached through its contact sink, and
// the file carries no category ids.
//
//   legacy::TXmlCategories xml;  xml.SetDataModule(GDm);
//   xml.ExportCategories(true);  if (xml.SaveToFile(path) != 0) report();
//   xml.LoadFromFile(path);  xml.ImportCategories();

#include "xml/CategoryXml.h"

namespace legacy {

class TGDm;

class TXmlCategories : public ::TXmlCategories {
public:
    TXmlCategories();
    void SetDataModule(TGDm* dataModule);
};

} // namespace legacy

/*
 * Connects the category XML to a legacy book's contact sink, or to none.
 */
#include "CategoryXml.h"

#include "DmG.h"

namespace legacy {

TXmlCategories::TXmlCategories() { CategoryIds = false; }

void TXmlCategories::SetDataModule(TGDm* dataModule) {
    SetContactSink(dataModule ? &dataModule->ContactSink() : nullptr);
}

} // namespace legacy

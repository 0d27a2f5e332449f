#pragma once
// What an edition's data module offers the windows: the connection with its
// transaction, and one interface per concern. Each edition's TGDm implements
// it over its own layout; windows receive it from whoever creates them (the
// form factory) and reach the data through it alone.
//
//   IDataModule& dm = ...;
//   TTransactionGuard t(dm.Connection());
//   dm.ContactData().UpdateCompany(TContactId(7), "Acme", QString(), "A");
//   t.Commit();

#include "data/IntfBatchProcessing.h"
#include "data/IntfCategoryTree.h"
#include "data/IntfContactCategories.h"
#include "data/IntfContactData.h"
#include "data/IntfContactDeletion.h"
#include "data/IntfContactLists.h"
#include "data/IntfContactSearches.h"
#include "data/IntfContactSink.h"
#include "data/IntfLabelGroups.h"
#include "data/IntfMaintenance.h"
#include "data/IntfPredefinedData.h"
#include "data/IntfRelationships.h"
#include "db/DataAbstract.h"

class IDataModule {
public:
    virtual ~IDataModule() = default;

    // The connection: its transactions, Connected() and its own queries.
    virtual TDataModAbstract& Connection() = 0;
    virtual IContactData& ContactData() = 0;
    virtual IRelationships& Relationships() = 0;
    virtual IContactCategories& ContactCategories() = 0;
    virtual IPredefinedData& PredefinedData() = 0;
    virtual ILabelGroups& LabelGroups() = 0;

    // The concerns of the lists, searches, imports and upkeep windows. An
    // edition whose layout has no implementation of one answers null, and
    // the form factory refuses to open a window that needs it.
    virtual IContactLists* ContactLists() { return nullptr; }
    virtual IContactDeletion* ContactDeletion() { return nullptr; }
    virtual IContactSearches* ContactSearches() { return nullptr; }
    virtual IContactSink* ContactImport() { return nullptr; }
    virtual ICategoryTree* CategoryTrees() { return nullptr; }
    virtual IMaintenance* BookMaintenance() { return nullptr; }
    virtual IBatchProcessing* BatchProcessing() { return nullptr; }
};

#pragma once
// The fixture address book with the data module, the settings object and the
// list and initials windows registered with a factory of the test's choice.

#include "app/ComFormFactory.h"
#include "lists/FormNav.h"
#include "app/FormRegistry.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

template <class TFactory>
class ListFormsTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        GDm = gdm.get();
        settings = std::make_unique<TStationSettings>();
        StationSettings = settings.get();
        factory.SetDataModule(gdm.get());
        RegisterListForms(factory);
    }
    void TearDown() override {
        StationSettings = nullptr;
        settings.reset();
        GDm = nullptr;
        FixtureBookTest::TearDown();
    }

    static QStringList Texts(TFmNav* list) {
        QStringList texts;
        for (const TContactListRow& row : list->LstPeople->Items()->Rows()) texts << row.Text;
        return texts;
    }

    std::unique_ptr<TStationSettings> settings;
    TFactory factory;
};

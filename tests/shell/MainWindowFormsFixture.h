#pragma once
// The fixture book with every window registered and the main window shown,
// as the start-up joins them: the factory has the main window's handlers.

#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "main/FormMain.h"
#include "ListFormsFixture.h"
#include "ScriptedPrompter.h"

#include <QCoreApplication>

inline void FlushWindowEvents() {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class MainWindowFormsTest : public ListFormsTest<TFormFactory> {
protected:
    void SetUp() override {
        ListFormsTest::SetUp();
        RegisterEditorForms(factory);
        RegisterQuickViewForms(factory);
        main = std::make_unique<TFmMain>();
        main->SetFormFactory(&factory);
        main->SetDataSources(MainWindowDataOf(*gdm));
        factory.SetMdiArea(main->MdiArea());
        factory.SetMdiChildMode(true);
        BeforeShow();
        main->show();
        FlushWindowEvents();
    }
    void TearDown() override {
        main.reset();
        FlushWindowEvents();
        ListFormsTest::TearDown();
    }
    virtual void BeforeShow() {}

    std::unique_ptr<TFmMain> main;
    TScriptedPrompter prompter;
};

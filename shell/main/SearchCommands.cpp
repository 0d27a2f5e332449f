/*
 * Binds the six search actions of the main window to calls on the forms factory. The actions must
 * exist as direct children of the window when the constructor runs, since each is connected
 * without a test.
 */
#include "main/SearchCommands.h"

#include "main/IntfMainWindow.h"
#include "search/FormQuickSearch.h"
#include "forms/IntfFormFactory.h"

#include <QAction>

TSearchCommands::TSearchCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    auto on = [this](const char* name, std::function<void(IMainForms&)> fn) {
        auto* action = this->Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        connect(action, &QAction::triggered, this, [this, action, fn] {
            this->Main.RunGuarded(action, [this, fn] {
                // The factory is fetched at each trigger, not at connection time, so it may be set
                // later; without one the command does nothing.
                if (IMainForms* factory = this->Main.FormFactory()) fn(*factory);
            });
        });
    };
    on("A_SearchContacts", [](IMainForms& f) { f.ShowSearch(); });
    on("A_SearchAnyField", [](IMainForms& f) { f.ShowQuickSearch(TFmQuickSearch::AnyField); });
    on("A_SearchPhone", [](IMainForms& f) { f.ShowQuickSearch(TFmQuickSearch::Phone); });
    on("A_SearchEmail", [](IMainForms& f) { f.ShowQuickSearch(TFmQuickSearch::Email); });
    on("A_SearchAddress", [](IMainForms& f) { f.ShowQuickSearch(TFmQuickSearch::Address); });
    on("A_SearchBirthday", [](IMainForms& f) { f.ShowBirthdaySearch(); });
}

/*
 * Connects four category actions of the main window to handlers that call the form factory; the
 * connection checks for a factory first, so the handlers use it without a test.
 */
#include "main/CategoryCommands.h"

#include "main/IntfMainWindow.h"

#include <QAction>

TCategoryCommands::TCategoryCommands(IMainWindow& Main_) : QObject(&Main_.Window()), Main(Main_) {
    setObjectName(QStringLiteral("CategoryCommands"));
    auto on = [this](const char* name, void (TCategoryCommands::*handler)()) {
        QAction* action = Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        // An action the window lacks is passed over and its command stays unconnected.
        if (!action) return;
        connect(action, &QAction::triggered, this, [this, action, handler] {
            // The factory is asked for at each trigger, so it may be set after this object is
            // made.
            if (Main.FormFactory()) Main.RunGuarded(action, [this, handler] { (this->*handler)(); });
        });
    };
    on("A_Tree", &TCategoryCommands::A_TreeExecute);
    on("A_TreeCompany", &TCategoryCommands::A_TreeCompanyExecute);
    on("A_CategoryNavPeople", &TCategoryCommands::A_CategoryNavPeopleExecute);
    on("A_CategoryNavCompany", &TCategoryCommands::A_CategoryNavCompanyExecute);
}

// A direct caller has to make sure of a factory, as the connection does.
void TCategoryCommands::A_TreeExecute() {
    Main.FormFactory()->EditPeopleCategories();
    Main.FormFactory()->RefreshPeopleCategories();
}

void TCategoryCommands::A_TreeCompanyExecute() {
    Main.FormFactory()->EditCompaniesCategories();
    Main.FormFactory()->RefreshCompaniesCategories();
}

void TCategoryCommands::A_CategoryNavPeopleExecute() { Main.FormFactory()->ShowPeopleCategories(); }

void TCategoryCommands::A_CategoryNavCompanyExecute() { Main.FormFactory()->ShowCompaniesCategories(); }

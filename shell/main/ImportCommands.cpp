/*
 * Connects the main window's import action to the import dialog and lends the dialog two of that
 * window's template commands as callbacks.
 */
#include "main/ImportCommands.h"

#include "import/FormImportFacade.h"
#include "main/IntfMainWindow.h"

#include <QAction>

namespace {

QAction* MainAction(IMainWindow& Main, const char* Name) {
    return Main.Window().findChild<QAction*>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly);
}

} // namespace

TImportCommands::TImportCommands(IMainWindow& Main_) : QObject(&Main_.Window()), Main(Main_) {
    setObjectName(QStringLiteral("ImportCommands"));
    if (QAction* action = MainAction(Main, "A_Import"))
        connect(action, &QAction::triggered, this, [this, action] {
            // A_ImportExecute uses the factory unchecked, so it must exist here.
            if (Main.FormFactory()) Main.RunGuarded(action, [this] { A_ImportExecute(); });
        });
}

TFmImportFacade* TImportCommands::A_ImportExecute() {
    TFmImportFacade* dialog = Main.FormFactory()->ShowImport();
    if (!dialog) return nullptr;
    // The template buttons do what the main window's template commands do;
    // a command that cannot run leaves its button disabled.
    auto trigger = [this](const char* name) -> std::function<void()> {
        QAction* command = MainAction(Main, name);
        // The enabled state is read once, as the dialog opens; an empty function stands for a
        // command that cannot run.
        if (!command || !command->isEnabled()) return {};
        return [this, name] {
            // Looked up again at each press, so an action removed meanwhile does nothing.
            if (QAction* action = MainAction(Main, name)) action->trigger();
        };
    };
    dialog->SetCsvTemplateCommands(trigger("A_AddCSVTemplate"), trigger("A_EditCSVTemplate"));
    return dialog;
}

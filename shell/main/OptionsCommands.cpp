/*
 * Connects the A_Options action, through the main window's RunGuarded, to the options dialog and
 * the restart note that may follow it.
 */
#include "main/OptionsCommands.h"

#include "main/IntfMainWindow.h"
#include "base/Messages.h"

#include <QAction>

TOptionsCommands::TOptionsCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    auto* options = Main.Window().findChild<QAction*>(QStringLiteral("A_Options"), Qt::FindDirectChildrenOnly);
    connect(options, &QAction::triggered, this,
            [this, options] { this->Main.RunGuarded(options, [this] { OptionsExecute(); }); });
}

void TOptionsCommands::OptionsExecute() {
    // Without a form factory, or when ShowOptions returns false, the restart note is left out.
    if (!Main.FormFactory() || !Main.FormFactory()->ShowOptions()) return;
    ShowMessageDlg(TranslateText(QStringLiteral("Some of the settings will take effect after restarting the program.")),
                   TMsgDlgType::mtInformation, mbOK);
}

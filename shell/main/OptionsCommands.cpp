#include "main/OptionsCommands.h"

#include "main/FormMain.h"
#include "base/Messages.h"

#include <QAction>

TOptionsCommands::TOptionsCommands(TFmMain& Main) : QObject(&Main), Main(Main) {
    auto* options = Main.findChild<QAction*>(QStringLiteral("A_Options"), Qt::FindDirectChildrenOnly);
    connect(options, &QAction::triggered, this,
            [this, options] { this->Main.RunGuarded(options, [this] { OptionsExecute(); }); });
}

void TOptionsCommands::OptionsExecute() {
    if (!Main.FormFactory() || !Main.FormFactory()->ShowOptions()) return;
    ShowMessageDlg(TranslateText(QStringLiteral("Some of the settings will take effect after restarting the program.")),
                   TMsgDlgType::mtInformation, mbOK);
}

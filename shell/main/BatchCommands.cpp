#include "main/BatchCommands.h"

#include "main/FormMain.h"

#include <QAction>

TBatchCommands::TBatchCommands(TFmMain& Main) : QObject(&Main), Main(Main) {
    auto* batch = Main.findChild<QAction*>(QStringLiteral("A_BatchProcessing"), Qt::FindDirectChildrenOnly);
    batch->setToolTip(QStringLiteral("Change data in a batch"));
    batch->setStatusTip(batch->toolTip());
    connect(batch, &QAction::triggered, this,
            [this, batch] { this->Main.RunGuarded(batch, [this] { BatchProcessingExecute(); }); });
}

void TBatchCommands::BatchProcessingExecute() {
    if (Main.FormFactory()) Main.FormFactory()->ShowBatchProcessing();
}

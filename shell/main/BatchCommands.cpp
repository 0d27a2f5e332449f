/*
 * Hooks the existing A_BatchProcessing action to the form factory's batch processing window;
 * without a factory a trigger does nothing.
 */
#include "main/BatchCommands.h"

#include "main/IntfMainWindow.h"

#include <QAction>

TBatchCommands::TBatchCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    // The action has to be a direct child of the main window before this constructor runs.
    auto* batch = Main.Window().findChild<QAction*>(QStringLiteral("A_BatchProcessing"), Qt::FindDirectChildrenOnly);
    batch->setToolTip(QStringLiteral("Change data in a batch"));
    batch->setStatusTip(batch->toolTip());
    connect(batch, &QAction::triggered, this,
            [this, batch] { this->Main.RunGuarded(batch, [this] { BatchProcessingExecute(); }); });
}

void TBatchCommands::BatchProcessingExecute() {
    if (Main.FormFactory()) Main.FormFactory()->ShowBatchProcessing();
}

#pragma once
// The main window's Batch Processing command (A_BatchProcessing): the batch
// processing window through the form factory.
//
//   new TBatchCommands(main);   // owned by the main window

#include <QObject>

class IMainWindow;

class TBatchCommands : public QObject {
    Q_OBJECT
public:
    explicit TBatchCommands(IMainWindow& Main);

    void BatchProcessingExecute();

private:
    IMainWindow& Main;
};

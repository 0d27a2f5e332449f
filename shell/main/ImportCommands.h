#pragma once
// The main window's import command: A_Import opens the import dialog, whose
// CSV tab creates and edits CSV import templates through the main window's
// template commands. The main window makes one and keeps it as a child.
//
//   new TImportCommands(main);

#include <QObject>

class IMainWindow;
class TFmImportFacade;

class TImportCommands : public QObject {
    Q_OBJECT
public:
    explicit TImportCommands(IMainWindow& Main);

    TFmImportFacade* A_ImportExecute();

private:
    IMainWindow& Main;
};

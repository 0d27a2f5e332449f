#pragma once
// The main window's Options command (A_Options): the options dialog through
// the form factory, then the note that some settings wait for a restart.
//
//   new TOptionsCommands(main);   // owned by the main window

#include <QObject>

class IMainWindow;

class TOptionsCommands : public QObject {
    Q_OBJECT
public:
    explicit TOptionsCommands(IMainWindow& Main);

    void OptionsExecute();

private:
    IMainWindow& Main;
};

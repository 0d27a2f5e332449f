#pragma once
// The main window's search commands: A_SearchContacts opens the contact
// search window, A_SearchAnyField, A_SearchPhone, A_SearchEmail and
// A_SearchAddress the quick search in their mode, A_SearchBirthday the
// birthday window, through the factory (each
// command is enabled once its window is registered).
//
//   new TSearchCommands(main);   // owned by the main window

#include <QObject>

class IMainWindow;

class TSearchCommands : public QObject {
    Q_OBJECT
public:
    explicit TSearchCommands(IMainWindow& Main);

private:
    IMainWindow& Main;
};

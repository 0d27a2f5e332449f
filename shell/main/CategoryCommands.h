#pragma once
// The main window's category commands: the two category editors (each
// followed by a reload of its open panel) and the two category panels.
// The main window makes one and keeps it as a child.
//
//   new TCategoryCommands(main);

#include <QObject>

class IMainWindow;

class TCategoryCommands : public QObject {
    Q_OBJECT
public:
    explicit TCategoryCommands(IMainWindow& Main);

    void A_TreeExecute();
    void A_TreeCompanyExecute();
    void A_CategoryNavPeopleExecute();
    void A_CategoryNavCompanyExecute();

private:
    IMainWindow& Main;
};

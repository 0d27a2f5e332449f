#pragma once
// The main window's quick-view command (A_QuickView) and what a field action
// from the quick view's links or an automation client does (DoAction): name,
// e-mail, web, file, image, phone and Skype values go to the desktop through
// the launcher unless the window's own command for them is in; person, org,
// idlink, idedit and calink open contacts and lists through the factory.
//
//   TQuickViewCommands commands(main);  commands.DoAction("idlink", "42");

#include <QObject>
#include <QString>

class ICategoryTree;
class IContactLookups;
class IMainWindow;

// The URI a phone, e-mail or web value is handed over as; empty when the
// value cannot be opened (a web address of another scheme than http, https
// or ftp; an empty value).
QString FieldActionUri(const QString& ActionName, const QString& Value);

class TQuickViewCommands : public QObject {
    Q_OBJECT
public:
    explicit TQuickViewCommands(IMainWindow& Main);

    // The look-ups of contacts and categories the links follow; unset,
    // links by name, idedit and calink do nothing.
    void SetDataModule(IContactLookups* Lookups, ICategoryTree* Categories) {
        this->Lookups = Lookups;
        this->Categories = Categories;
    }

    void QuickViewExecute();
    // A value that is not a decimal integer raises for idlink and calink.
    void DoAction(const QString& ActionName, const QString& Value);

private:
    void RunFieldAction(const char* ActionName, quint8 Action, const QString& Value);
    void QuickViewByName(const QString& Value, bool Company);

    IMainWindow& Main;
    IContactLookups* Lookups = nullptr;
    ICategoryTree* Categories = nullptr;
};

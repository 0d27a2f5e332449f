#pragma once
// The main window's export commands for the contacts selected in the active
// contact list: contacts XML (plain or with options), HTML or any text made
// by an XSL style sheet, vCard files, an iCalendar file of birthdays, and CSV
// or Excel files shaped by an export template. The main window creates one;
// the XSLT register (TXsltRegister) runs its entries through
// ExportSelectedWithXsl.
//
//   auto* exports = new TExportCommands(main);   // connects the actions
//   exports->ExportSelectedWithXsl(StationSettings->WorkingDir + "templates/DefaultContacts.xsl");

#include <QObject>
#include <QString>

#include <memory>

#include <functional>
#include <span>

class IContactList;
class QAction;
class QWidget;
class TFmMain;
class TGDm;
class TXmlDocument;
class TXmlDomCreator;
struct TXmlExportOptions;

// The active child of the main window when it lists contacts; nullptr
// otherwise (the caller tells the user).
QWidget* ActiveContactListForm(TFmMain& Main);
IContactList* ActiveContactList(TFmMain& Main);
// "Please make sure you have focus on a contacts list with contacts selected." as a warning.
void WarnNoContactList();
// A warning box with the failure's message.
void WarnFailure(const std::exception& e);

// What the command units share with the main window's actions.
struct TCommandActionDef {
    const char* Action;
    const char* Caption;   // for an action the main window has no entry of its own
    const char* Hint;
};
// Finds or makes each action, gives it its hint and enables it.
void PrepareCommands(TFmMain& Main, std::span<const TCommandActionDef> Commands);
// Runs fn, guarded by the main window, when the action is triggered.
void OnCommand(TFmMain& Main, QObject* Context, const char* Action, std::function<void()> Fn);
// A template file of the root; false (the user told with the refusal, as an
// error box) when it cannot be read or has another root.
bool LoadTemplateFile(const QString& File, const QString& Root, const QString& Refusal, TXmlDocument& Document);

class TExportCommands : public QObject {
    Q_OBJECT
public:
    explicit TExportCommands(TFmMain& Main);

    // The data module the exports read; unset, they report that no book is open.
    void SetDataModule(TGDm* DataModule) { this->DataModule = DataModule; }

    // The document of the selected contacts; nullptr (the user told) when
    // the active window lists no contacts or building failed.
    std::unique_ptr<TXmlDomCreator> CreateSelectedContactsXml(const TXmlExportOptions& Options);
    void ExportSelectedXml(const TXmlExportOptions& Options);
    void ExportSelectedWithXsl(const QString& XslFileName);
    void ExportWithTemplate(bool ToCsv);
    void ExportToVCard();
    void ExportToICS();
    void BrowseXsltExecute();

    // The folder that HTML shown in the browser is written to (HtmlTarget 2):
    // private to the user, removed when the program ends.
    static QString BrowserFolder();

private:
    void Deliver(const QByteArray& Result);
    // Raises EAppError while no data module is set.
    TGDm& Dm() const;

    TFmMain& Main;
    TGDm* DataModule = nullptr;
};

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

#include "export/ComICS.h"

#include <QObject>
#include <QString>

#include <memory>

#include <functional>
#include <span>

class IContactList;
class IContactLookups;
class IExportLookups;
class QAction;
class QWidget;
class IMainWindow;
class TContactXmlSource;
class TDataModAbstract;
class TXmlDocument;
class TXmlDomCreator;
struct TXmlExportOptions;

// The active child of the main window when it lists contacts; nullptr
// otherwise (the caller tells the user).
QWidget* ActiveContactListForm(IMainWindow& Main);
IContactList* ActiveContactList(IMainWindow& Main);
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
void PrepareCommands(IMainWindow& Main, std::span<const TCommandActionDef> Commands);
// Runs fn, guarded by the main window, when the action is triggered.
void OnCommand(IMainWindow& Main, QObject* Context, const char* Action, std::function<void()> Fn);
// A template file of the root; false (the user told with the refusal, as an
// error box) when it cannot be read or has another root.
bool LoadTemplateFile(const QString& File, const QString& Root, const QString& Refusal, TXmlDocument& Document);

// What the exports read of the book.
struct TExportSources {
    TContactXmlSource* XmlSource = nullptr;  // the contacts XML documents
    IExportLookups* Exports = nullptr;       // the vCard and template exports
    IContactLookups* Lookups = nullptr;      // names and birthdays of the calendar
    TDataModAbstract* Connection = nullptr;  // the database the calendar's ids stem from
    TBirthdayCalendarRules Calendar;         // what the birthday calendar writes (the edition's)
    // The edition's contacts XML writer (its header); unset: the current one.
    std::function<std::unique_ptr<TXmlDomCreator>()> NewXmlWriter;
};

class TExportCommands : public QObject {
    Q_OBJECT
public:
    explicit TExportCommands(IMainWindow& Main);

    // What the exports read; unset, they report that no book is open.
    void SetDataSources(const TExportSources& Sources) { this->Sources = Sources; }

    // The file is chosen first; then the selected contacts are written, with
    // a progress window past ProgressAfterMillis. A cancelled export writes
    // no file (an older one of that name stays as it was).
    void ExportSelectedXml(const TXmlExportOptions& Options);
    // The selected contacts through the style sheet; a list with none
    // selected is told so and nothing is written. Where the result goes to
    // a file, the file is chosen before the contacts are read.
    void ExportSelectedWithXsl(const QString& XslFileName);
    void ExportWithTemplate(bool ToCsv);
    void ExportToVCard();
    void ExportToICS();
    void BrowseXsltExecute();

    // The folder that HTML shown in the browser is written to (HtmlTarget 2):
    // private to the user, removed when the program ends.
    static QString BrowserFolder();

    // How long the contacts XML of an export is written before its progress
    // window shows.
    int ProgressAfterMillis = 1000;

private:
    // True, after telling the user, when the active list has no contact selected.
    bool SaysNothingSelected();
    // The edition's contacts XML writer over the book, set up with the options.
    std::unique_ptr<TXmlDomCreator> NewXmlWriter(const TXmlExportOptions& Options) const;
    // Runs Work (the writer's work over Total contacts) with a progress
    // window; false when the user cancelled (told so).
    bool WithProgress(TXmlDomCreator& Writer, int Total, const std::function<bool()>& Work);
    // The file HTML is saved to, asked where the HtmlTarget preference saves
    // one; empty otherwise. False when the user cancelled the dialog.
    bool ChooseHtmlFile(QString& Path);
    void Deliver(const QByteArray& Result, const QString& Path);
    // Raises EAppError while no book is handed over.
    const TExportSources& Book() const;

    IMainWindow& Main;
    TExportSources Sources;
};

/*
 * Exports the contacts of the active list as XML, style sheet output, vCard, iCalendar, CSV or a
 * workbook. The constructor runs PrepareCommands before it binds handlers with OnCommand, which
 * counts on the actions being there. A command takes the list from ActiveContactList, asks for its
 * target and reads the data through Book(), which throws while a source is unset. The XML and
 * style sheet exports share NewXmlWriter and WithProgress; style sheet results end in Deliver,
 * where the HtmlTarget setting decides between file and viewer. The helpers outside the unnamed
 * namespaces can be used by other source files too.
 */
#include "main/ExportCommands.h"

#include "forms/BusyCursor.h"
#include "vcard/ComExportVCard.h"
#include "export/ComICS.h"
#include "export/DmExport.h"
#include "export/ExportFiles.h"
#include "main/FormProgress.h"
#include "main/IntfMainWindow.h"
#include "forms/IntfListAgent.h"
#include "launch/Launcher.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/XmlDom.h"
#include "base/XslTransform.h"
#include "data/IntfContactLookups.h"
#include "data/IntfContactXmlSource.h"
#include "data/IntfExportLookups.h"
#include "db/DataAbstract.h"
#include "db/IdList.h"
#include "settings/GlobalVar.h"
#include "xml/XMLAgent.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace {

const char* const kNoListMessage = "Please make sure you have focus on a contacts list with contacts selected.";
const char* const kNoSelectionMessage = "No contact is selected in the list. Select the contacts to export first.";

// Action name, caption and hint. The caption counts only when PrepareCommands has to make the
// action, and an empty hint leaves the tips as they are.
const TCommandActionDef kCommands[] = {
    {"A_ExportToXml", "", "Export selected contacts in the people list, the companies list or the search results to "
                          "an XML file"},
    {"A_ExportToXmlWithCategories", "", "Export selected contacts in a contact list to XML with complementary info"},
    {"A_ExportPhoneOnly", "Export Phones to HTML", "Export phones of selected contacts to HTML file or Internet Explorer"},
    {"A_ExportContactsHtml", "Export Contacts to HTML", "Export selected contacts to HTML file or Internet Explorer"},
    {"A_ExportWithXSLT", "Browse XSLT File...", "Export selected contacts with XSLT file to other formats"},
    {"A_ExportToVCard", "", "Export selected contacts to vCard in a file or a folder"},
    {"A_ExportToICS", "", "Create iCalendar file that may generate birthday reminder events in any calendar program."},
    {"A_SubExportCSV", "", ""},
    {"A_ExportCSV", "", ""},
    {"A_ExportToExcel", "", ""},
};

// WorkingDir has to end with a separator, since the folder name is appended directly.
QString Templates() { return StationSettings->WorkingDir + QStringLiteral("templates/"); }

void Warn(const QString& text) { ShowMessageDlg(BoundedMessage(text), TMsgDlgType::mtWarning, mbOK); }

// The program's own exceptions hold their text as a QString; for others what() is read as UTF-8.
QString MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

QAction* MainAction(IMainWindow& Main, const char* name) {
    return Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Made anew for each export, so a changed code page or an edited map file counts from the next
// export on.
TExportVCard NewVCardWriter() {
    TExportVCard writer(StationSettings->AnsiCodePage);
    writer.LoadMap(Templates() + QStringLiteral("ExportVCard.xml"));
    return writer;
}

} // namespace

QWidget* ActiveContactListForm(IMainWindow& Main) {
    IMainForms* factory = Main.FormFactory();
    QMdiSubWindow* sub = Main.MdiArea()->activeSubWindow();
    // QMdiArea has no active sub-window while the focus is outside it; the current one then stands
    // in, so the command still finds its list.
    if (!sub) sub = Main.MdiArea()->currentSubWindow();
    QWidget* child = sub ? sub->widget() : nullptr;
    // Both tests have to pass: the factory must count the window as a contact list, and it must
    // offer IContactList, so that the cast in ActiveContactList succeeds on what is returned.
    if (!factory || !child || !factory->IsContactList(child) || !dynamic_cast<IContactList*>(child)) return nullptr;
    return child;
}

IContactList* ActiveContactList(IMainWindow& Main) { return dynamic_cast<IContactList*>(ActiveContactListForm(Main)); }

void WarnNoContactList() {
    ShowMessageDlg(TranslateText(QString::fromLatin1(kNoListMessage)), TMsgDlgType::mtWarning, mbOK);
}

void WarnFailure(const std::exception& e) { Warn(MessageOf(e)); }

// Makes the actions the main window lacks and enables them all. One that exists keeps its caption.
// Running it twice makes no duplicates, as the second run finds the first one's actions by object
// name.
void PrepareCommands(IMainWindow& Main, std::span<const TCommandActionDef> Commands) {
    for (const TCommandActionDef& def : Commands) {
        QAction* action = MainAction(Main, def.Action);
        if (!action) {
            action = new QAction(QString::fromUtf8(def.Caption), &Main.Window());
            action->setObjectName(QString::fromLatin1(def.Action));
            Main.Window().addAction(action);
        }
        if (*def.Hint) {
            action->setToolTip(QString::fromUtf8(def.Hint));
            action->setStatusTip(QString::fromUtf8(def.Hint));
        }
        action->setEnabled(true);
    }
}

// The action must exist already, so PrepareCommands comes first. The connection lasts as long as
// Context; Main is captured by reference and has to outlive it.
void OnCommand(IMainWindow& Main, QObject* Context, const char* Action, std::function<void()> Fn) {
    QAction* action = MainAction(Main, Action);
    QObject::connect(action, &QAction::triggered, Context,
                     [&Main, action, Fn] { Main.RunGuarded(action, Fn); });
}

// False means the user has been told and the caller just returns. After a parse error Document is
// untouched; after a wrong root it holds the refused document, so a caller must not use it then.
bool LoadTemplateFile(const QString& File, const QString& Root, const QString& Refusal, TXmlDocument& Document) {
    try {
        Document = TXmlDocument::ParseFile(File);
    } catch (const EXmlError& e) {
        ShowMessageDlg(BoundedMessage(Refusal + QStringLiteral("\n\n") + e.Message()), TMsgDlgType::mtError, mbOK);
        return false;
    }
    // The element is tested before its name is read, for a document without a root.
    if (!Document.DocumentElement() || Document.DocumentElement().Name() != Root) {
        ShowMessageDlg(Refusal, TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

TExportCommands::TExportCommands(IMainWindow& Main_) : QObject(&Main_.Window()), Main(Main_) {
    setObjectName(QStringLiteral("ExportCommands"));
    PrepareCommands(Main, kCommands);
    const auto on = [this](const char* name, std::function<void()> fn) { OnCommand(Main, this, name, std::move(fn)); };
    on("A_ExportToXml", [this] { ExportSelectedXml(TXmlExportOptions{}); });
    on("A_ExportToXmlWithCategories", [this] {
        TXmlExportOptions options;
        // The options are used only when the dialog returns true; without a factory or after a
        // cancel nothing is exported.
        if (Main.FormFactory() && Main.FormFactory()->ChooseXmlExportOptions(options)) ExportSelectedXml(options);
    });
    on("A_ExportPhoneOnly", [this] { ExportSelectedWithXsl(Templates() + QStringLiteral("DefaultPhoneOnly.xsl")); });
    on("A_ExportContactsHtml", [this] { ExportSelectedWithXsl(Templates() + QStringLiteral("DefaultContacts.xsl")); });
    on("A_ExportWithXSLT", [this] { BrowseXsltExecute(); });
    on("A_ExportToVCard", [this] { ExportToVCard(); });
    on("A_ExportToICS", [this] { ExportToICS(); });
    on("A_ExportCSV", [this] { ExportWithTemplate(true); });
    on("A_ExportToExcel", [this] { ExportWithTemplate(false); });
}

// The one gate to the sources: all four pointers must be set. They are checked at use, not in the
// constructor, so they can be handed over after this object is made. NewXmlWriter and Calendar are
// not part of the check.
const TExportSources& TExportCommands::Book() const {
    if (!Sources.XmlSource || !Sources.Exports || !Sources.Lookups || !Sources.Connection)
        throw EAppError(QStringLiteral("No address book is open."));
    return Sources;
}

std::unique_ptr<TXmlDomCreator> TExportCommands::NewXmlWriter(const TXmlExportOptions& Options) const {
    const TExportSources& book = Book();
    // The sources may bring their own maker of writers; without one the plain TXmlDomCreator
    // serves.
    std::unique_ptr<TXmlDomCreator> creator = book.NewXmlWriter ? book.NewXmlWriter() : std::make_unique<TXmlDomCreator>();
    creator->SetSource(book.XmlSource);
    creator->SetOptions(Options);
    // The own card's id is passed on only when the options ask for it.
    if (Options.Myself) creator->SetMyselfId(StationSettings->MyselfId);
    return creator;
}

namespace {

// The export stopped by its progress window's Cancel: nothing is written.
void SayCancelled() {
    ShowMessageDlg(TranslateText(QStringLiteral("The export was cancelled: no file was written.")),
                   TMsgDlgType::mtInformation, mbOK);
}

// Tells the writer's progress to a progress window over the main window.
class TWriterProgress {
public:
    // The window is built before the callback that uses it is set. The callback returns Advance's
    // answer to the writer, which is how a cancel reaches the running work.
    TWriterProgress(TXmlDomCreator& Writer, int Total, QWidget* Main, int ShowAfterMillis)
        : Writer_(Writer), Window_(Total, Main, ShowAfterMillis) {
        Writer_.Progress = [this](int Done, int) { return Window_.Advance(Done); };
    }
    // Unhooked first: the window is destroyed after this body, and the writer, which lives longer,
    // must not call into it.
    ~TWriterProgress() { Writer_.Progress = nullptr; }
    // The callback holds this object's address, so a copy would leave it pointing at the wrong
    // one.
    TWriterProgress(const TWriterProgress&) = delete;
    TWriterProgress& operator=(const TWriterProgress&) = delete;

private:
    TXmlDomCreator& Writer_;
    TExportProgressWindow Window_;
};

} // namespace

// Runs Work with a busy cursor and the progress window, and returns what Work returned. False is
// taken as a cancel and said here, so callers just stop. An exception passes to the caller without
// that message, after the window and cursor are gone.
bool TExportCommands::WithProgress(TXmlDomCreator& Writer, int Total, const std::function<bool()>& Work) {
    bool whole = false;
    {
        // The inner scope ends both the cursor and the window before the message about a cancel
        // appears.
        const TBusyCursor busy;
        const TWriterProgress progress(Writer, Total, &Main.Window(), ProgressAfterMillis);
        whole = Work();
    }
    if (!whole) SayCancelled();
    return whole;
}

void TExportCommands::ExportSelectedXml(const TXmlExportOptions& Options) {
    IContactList* list = ActiveContactList(Main);
    if (!list) {
        WarnNoContactList();
        return;
    }
    // Read before the file dialog: the export covers what was selected when the command started.
    const QStringList ids = list->SelectedIds();
    // The file first, then the work, which may take a while.
    const QString path = Main.ChooseSaveFile(QStringLiteral("xml"), QStringLiteral("XML with contacts|*.xml"), QString());
    if (path.isEmpty()) return;
    try {
        const std::unique_ptr<TXmlDomCreator> creator = NewXmlWriter(Options);
        // The document's text as the contacts are read, never the whole document.
        QBuffer text;
        // Collected in memory, so that a cancel or an error while reading leaves a file already at
        // the path as it was.
        text.open(QIODevice::WriteOnly);
        if (!WithProgress(*creator, int(ids.size()), [&] { return creator->WriteContactsDocument(ids, text); }))
            return;
        // A second busy cursor, for the save: the one in WithProgress ended with that call.
        const TBusyCursor busy;
        // Whole or not at all: a failed save leaves no partial file.
        WriteFileReplacing(path, text.data());
    } catch (const std::exception& e) {
        Warn(MessageOf(e));
    }
}

// A page of no contact is no export: said before any file is asked for.
bool TExportCommands::SaysNothingSelected() {
    IContactList* list = ActiveContactList(Main);
    // False without an active list too: ExportSelectedWithXsl has its own warning for that case.
    if (!list || !list->SelectedIds().isEmpty()) return false;
    ShowMessageDlg(TranslateText(QString::fromLatin1(kNoSelectionMessage)), TMsgDlgType::mtInformation, mbOK);
    return true;
}

void TExportCommands::BrowseXsltExecute() {
    // Asked here so that no style sheet has to be picked in vain; ExportSelectedWithXsl asks again
    // because the phone and contact commands call it directly.
    if (SaysNothingSelected()) return;
    const QString sheet = Main.ChooseOpenFile(QStringLiteral("xsl"), QStringLiteral("XSL Style Sheet|*.xsl"),
                                              StationSettings->WorkingDir + QStringLiteral("templates"));
    if (!sheet.isEmpty()) ExportSelectedWithXsl(sheet);
}

void TExportCommands::ExportSelectedWithXsl(const QString& XslFileName) {
    if (SaysNothingSelected()) return;
    IContactList* list = ActiveContactList(Main);
    if (!list) return WarnNoContactList();
    try {
        // Loaded before the file dialog, so a sheet that can't be read is reported before the user
        // chooses a target.
        const TXslStyleSheet sheet = TXslStyleSheet::LoadFile(XslFileName);
        QString path;
        if (!ChooseHtmlFile(path)) return;
        TXmlExportOptions options;
        options.ActionType = true;
        const std::unique_ptr<TXmlDomCreator> creator = NewXmlWriter(options);
        const QStringList ids = list->SelectedIds();
        // Fills the writer's document, which the transformation below reads; after a cancel there
        // is nothing to transform.
        if (!WithProgress(*creator, int(ids.size()), [&] { return creator->CreateContactsDocument(ids); })) return;
        QByteArray result;
        {
            const TBusyCursor busy;
            result = sheet.Transform(*creator->GetXmlDocument());
        }
        Deliver(result, path);
    } catch (const std::exception& e) {
        Warn(MessageOf(e));
    }
}

// One temporary folder serves all exports of the process. It is made at the first call that needs
// it, and a folder that could not be made ends in EFCreateError.
QString TExportCommands::BrowserFolder() {
    static QTemporaryDir* folder = nullptr;
    if (!folder) {
        // QTemporaryDir makes it 0700; it goes when the application object does.
        folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velmora-html-XXXXXX"));
        // Tied to the application object because a plain static pointer would never be deleted.
        // Deleting the QTemporaryDir removes the folder with its files; the null lets a later call
        // make a new one.
        QObject::connect(qApp, &QObject::destroyed, [] {
            delete folder;
            folder = nullptr;
        });
    }
    if (!folder->isValid()) throw EFCreateError(folder->errorString());
    return folder->path();
}

// False only when the user cancels the dialog. For targets other than 0 and 1 it returns true with
// an empty Path, as no file has to be named.
bool TExportCommands::ChooseHtmlFile(QString& Path) {
    Path.clear();
    const int target = StationSettings->HtmlTarget;
    if (target != 0 && target != 1) return true;
    Path = Main.ChooseSaveFile(QStringLiteral("html"), QStringLiteral("HTML|*.htm;*.html|Text Files|*.txt"), QString());
    return !Path.isEmpty();
}

// Target 0 writes Path, 1 writes and opens it, 2 writes a new file in BrowserFolder and opens
// that. For 0 and 1 Path must come from ChooseHtmlFile, which reads the same setting.
void TExportCommands::Deliver(const QByteArray& Result, const QString& Path) {
    const int target = StationSettings->HtmlTarget;
    if (target == 0 || target == 1) {
        WriteFileReplacing(Path, Result);
        if (target == 1) Launcher().OpenFile(Path);
    } else if (target == 2) {
        const QString path = WriteNewFileInFolder(BrowserFolder(), QStringLiteral("export"), QStringLiteral("html"), Result);
        Launcher().OpenFile(path);
    }
}

// Takes one of three ways: one contact goes to a file named after it, several go to one file when
// vCardsSingleFile is set, and otherwise each gets a file of its own in a chosen folder.
void TExportCommands::ExportToVCard() {
    IContactList* list = ActiveContactList(Main);
    if (!list) return WarnNoContactList();
    const QStringList ids = list->SelectedIds();
    if (ids.isEmpty()) return;
    const int addressOrder = StationSettings->AddressOrder;
    const QString filter = QStringLiteral("vCard File|*.vcf");
    if (ids.size() == 1) {
        // The contact's name is made fit for a file name before the extension is added.
        const QString preset = SafeFileName(Book().Lookups->GetContactName(ParseId(ids.first()))) + QStringLiteral(".vcf");
        const QString path = Main.ChooseSaveFile(QStringLiteral("vcf"), filter, preset);
        if (path.isEmpty()) return;
        TExportVCard writer = NewVCardWriter();
        ReadVCardContacts(*Book().Exports, writer.Map(), ids, addressOrder, [&](const TVCardContact& contact) {
            try {
                writer.SaveContact(path, contact);
            } catch (const std::exception& e) {
                Warn(MessageOf(e));
            }
        });
        return;
    }
    if (StationSettings->vCardsSingleFile) {
        const QString path = Main.ChooseSaveFile(QStringLiteral("vcf"), filter, QString());
        if (path.isEmpty()) return;
        TExportVCard writer = NewVCardWriter();
        // The order matters: BeginFile names the target, AddContact is called for each contact
        // read, and SaveFile comes last.
        writer.BeginFile(path);
        ReadVCardContacts(*Book().Exports, writer.Map(), ids, addressOrder,
                          [&](const TVCardContact& contact) { writer.AddContact(contact); });
        try {
            writer.SaveFile();
        } catch (const EFCreateError& e) {
            Warn(e.Message());
        }
        return;
    }
    const QString folder = Prompter().BrowseFolder(QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (folder.isEmpty()) return;
    // What an export into this folder that was killed left behind goes first.
    RemoveLeftTempFiles(folder);
    TExportVCard writer = NewVCardWriter();
    const TBusyCursor busy;
    ReadVCardContacts(*Book().Exports, writer.Map(), ids, addressOrder, [&](const TVCardContact& contact) {
        // Caught for each contact, so that one failure is reported and the rest are still written.
        try {
            writer.SaveContactInFolder(folder, contact);
        } catch (const std::exception& e) {
            Warn(MessageOf(e));
        }
    });
}

void TExportCommands::ExportToICS() {
    IContactList* list = ActiveContactList(Main);
    if (!list) return WarnNoContactList();
    const QStringList ids = list->SelectedIds();
    const QString path =
        Main.ChooseSaveFile(QStringLiteral("ics"), QStringLiteral("iCalendar File (*.ics)|*.ics"), QString());
    if (path.isEmpty()) return;
    // The birthday UIDs are derived from the database name, which is why an open connection is
    // needed here.
    TICS ics(StableBirthdayUids(Book().Connection->DatabaseName));
    ics.SetRules(Book().Calendar);
    ics.SetCategory(StationSettings->BirthdayField);
    ics.SetSummaryFormat(StationSettings->iCalendarSummaryFormat);
    std::optional<TXslStyleSheet> description;
    // A description template that fails to load doesn't stop the export: the events go without
    // descriptions, and AddBirthdays is told so through this flag.
    bool templateFailed = false;
    if (!StationSettings->iCalendarDescriptionTemplate.isEmpty()) {
        try {
            description = TXslStyleSheet::LoadFile(Templates() + StationSettings->iCalendarDescriptionTemplate);
        } catch (const EXslError&) {
            templateFailed = true;
        }
    }
    QString warning;
    {
        const TBusyCursor busy;
        QList<TBirthdayContact> contacts;
        for (const qint64 id : ParseIdList(ids)) {
            TBirthdayContact contact;
            contact.Id = id;
            contact.Name = Book().Lookups->GetContactName(id);
            const QDateTime birthday = Book().Lookups->GetDateFieldValue(id, StationSettings->BirthdayField);
            // A full date wins. Otherwise the field's text is tried as a birthday without a year,
            // and NoYear is set only if that gives a valid date.
            if (birthday.isValid()) {
                contact.Birthday = birthday.date();
            } else {
                contact.Birthday = YearlessBirthday(Book().Lookups->GetFieldText(id, StationSettings->BirthdayField));
                contact.NoYear = contact.Birthday.isValid();
            }
            // The costly part, a document and a transformation for each contact, is done only with
            // a birthday and a loaded template.
            if (contact.Birthday.isValid() && description) {
                TXmlDomCreator creator;
                creator.SetSource(Book().XmlSource);
                creator.CreateContactDocument(id);
                contact.Description = description->TransformToString(*creator.GetXmlDocument());
            }
            // Contacts without a birthday go in as well, with an invalid date, so AddBirthdays
            // gets the whole selection.
            contacts << contact;
        }
        warning = AddBirthdays(ics, contacts, templateFailed);
        try {
            ics.SaveToFile(path);
        } catch (const EFCreateError& e) {
            Warn(e.Message());
            // After a failed save the birthday warning is dropped, since it would speak of a file
            // that was not written.
            return;
        }
    }
    // Held back until the file is saved and the busy cursor is gone.
    if (!warning.isEmpty())
        ShowMessageDlg(BirthdayWarningMessage(warning), TMsgDlgType::mtInformation, mbOK);
}

// CSV and workbook share the template and the table; ToCsv decides just the file dialog and the
// method that writes.
void TExportCommands::ExportWithTemplate(bool ToCsv) {
    IContactList* list = ActiveContactList(Main);
    if (!list) return WarnNoContactList();
    const QString file = Main.ChooseOpenFile(QStringLiteral("xml"), QStringLiteral("XML file with export template|*.xml"),
                                             QString());
    if (file.isEmpty()) return;
    TXmlDocument document;
    // The root element must be VelmoraExport; the refusal has been shown when this returns false.
    if (!LoadTemplateFile(file, QStringLiteral("VelmoraExport"),
                          TranslateText(QStringLiteral("This XML file is invalid as an export template.")), document))
        return;
    TExportDm dm(StationSettings->AnsiCodePage);
    {
        const TBusyCursor busy;
        try {
            dm.SetExportLookups(Book().Exports);
            dm.SetTemplate(document);
            dm.FillTable(list->SelectedIds());
        } catch (const std::exception& e) {
            Warn(MessageOf(e));
        }
    }
    // A real workbook (.xlsx): the older .xls needed Excel itself to write it.
    const QString path = ToCsv ? Main.ChooseSaveFile(QStringLiteral("csv"), QStringLiteral("CSV file|*.csv"), QString())
                               : Main.ChooseSaveFile(QStringLiteral("xlsx"), QStringLiteral("Excel file|*.xlsx"), QString());
    if (path.isEmpty()) return;
    try {
        // The export method may return a text for the user; an empty one means there is nothing to
        // say.
        const QString said = ToCsv ? dm.ExportToCsv(path) : dm.ExportToExcel(path);
        if (!said.isEmpty()) ShowMessageDlg(said, TMsgDlgType::mtInformation, mbOK);
    } catch (const std::exception& e) {
        ShowMessageDlg(BoundedMessage(MessageOf(e)), TMsgDlgType::mtInformation, mbOK);
    }
}

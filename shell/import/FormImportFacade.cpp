/*
 * Runs a tabbed import dialog from a table: each row that ImportSources returns becomes one tab,
 * and its strings and function pointers decide how files are chosen, read and followed up. A click
 * on Import either hands over to the row's Run function, or gathers files, tries the template, and
 * lets ImportFiles pack the dialog's state into a TImportRequest for the row's reader. The
 * returned outcome then drives RunAfterImport, which works through the row's step letters to
 * refresh the main program. Tab index and table index are the same number throughout, so tabs have
 * to be added in table order. The readers give back an empty outcome without a contact sink, and
 * the follow-up is skipped without a form factory.
 */
#include "import/FormImportFacade.h"

#include "forms/FormHelpers.h"
#include "forms/IntfFormFactory.h"
#include "forms/BusyCursor.h"
#include "outlook/ComImportContactFile.h"
#include "eudora/ComImportEudora.h"
#include "import/ComImportFiles.h"
#include "ldif/ComImportLDIF.h"
#include "outlook/ComImportOutlook.h"
#include "vcard/ComImportVCard.h"
#include "outlook/ComImportWab.h"
#include "outlook/PstOutlookSource.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/IntfCategoryTree.h"
#include "data/IntfContactSink.h"
#include "settings/GlobalVar.h"
#include "settings/Registry.h"
#include "xml/ImportXml.h"
#include "WindowKeys.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

// The XML tab: the file as the migration reads it (settings question, summary).
TImportOutcome ImportXmlSource(const QStringList& Files, const TImportRequest& Request) {
    TImportOutcome outcome;
    // With no sink there is nowhere to put contacts, so the untouched outcome goes back and no
    // file is opened.
    if (!Request.ContactSink) return outcome;
    for (const QString& fileName : Files) {
        // A fresh result per file keeps the sums right: files adding 3 and 2 contacts give 5. Ids
        // are appended in file order.
        TXmlImportResult result;
        // This is the free function of the XML reader, not the dialog's method of the same name.
        ImportXmlFile(fileName, *Request.ContactSink, Request.FormFactory, result);
        outcome.Added += result.Added;
        outcome.PeopleIds << result.PeopleIds;
        outcome.CompanyIds << result.CompanyIds;
    }
    return outcome;
}

// The file sources: each reads its files into one contacts document for the
// XML reader; their problems come back as the importer's errors, which the
// dialog shows after the import.
TFileImportContext FileContext(const TImportRequest& Request, const QStringList& Files) {
    // The sink is dereferenced here, so every caller tests it for null first.
    TFileImportContext context = TFileImportContext::FromSettings(*Request.ContactSink, Request.FormFactory);
    // The folder is expected to be empty or to end in a slash, as SetWorkingDir leaves it:
    // "C:/data/" gives "C:/data/templates/", and an empty one gives a path relative to the current
    // directory.
    context.TemplatesDir = Request.WorkingDir + QStringLiteral("templates/");
    // The record of a cut-off import names them.
    context.SourceFiles = Files;
    return context;
}

// Adds the result's own error text behind the errors its outcome already carries, so that the
// dialog has one string to show.
TImportOutcome OutcomeOf(const TFileImportResult& Result) {
    TImportOutcome outcome = Result.Outcome;
    if (!Result.ErrorText.isEmpty()) outcome.ImporterErrors += Result.ErrorText;
    return outcome;
}

// The option is the tab's check box for files that hold several vCards; it goes to the reader
// unchanged.
TImportOutcome ImportVCardSource(const QStringList& Files, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportVCardFiles(Files, Request.Option, FileContext(Request, Files)));
}

TImportOutcome ImportMozillaSource(const QStringList& Files, const TImportRequest& Request) {
    // The empty list is turned away too, because first() below needs at least one entry. One file
    // is read per import here.
    if (!Request.ContactSink || Files.isEmpty()) return {};
    return OutcomeOf(ImportLdifFile(Files.first(), QString(), FileContext(Request, Files)));   // the shipped mapping
}

// Works like the Mozilla source, except that the mapping comes from the file chosen on the tab;
// BnImportClick has checked that this file exists.
TImportOutcome ImportLdifSource(const QStringList& Files, const TImportRequest& Request) {
    if (!Request.ContactSink || Files.isEmpty()) return {};
    return OutcomeOf(ImportLdifFile(Files.first(), Request.MappingFile, FileContext(Request, Files)));
}

// Each book's contacts, added or updated, go into the category named after
// the book (a category of the top level, made when missing).
void FileIntoBookCategories(const QStringList& Books, const TFileImportResult& Result, const TImportRequest& Request) {
    // The category tree is optional: without it the contacts stay imported, just not filed by
    // book.
    if (!Request.CategoryTree) return;
    // One flat list of ids covers all the books in order, and ContactsPerFile says how many
    // entries belong to each. With counts 2 and 3, entries 0 to 1 are the first book's and entries
    // 2 to 4 the second's.
    const QList<qint64>& ids = Result.Outcome.ElementIds;
    // One transaction spans all the books, so the many small category changes are made as a single
    // unit.
    Request.CategoryTree->RunInTransaction([&] {
        qsizetype next = 0;
        // Stops at the shorter of the two lists, so a book without a count is not looked up.
        for (int book = 0; book < Books.size() && book < Result.ContactsPerFile.size(); ++book) {
            // The end is capped at the number of ids, so counts that add up to more than the list
            // holds cannot index past it.
            const qsizetype end = qMin(ids.size(), next + Result.ContactsPerFile[book]);
            qint64 category = 0;
            for (; next < end; ++next) {
                // An entry without a valid id still takes up a place in the list. It is passed
                // over but counted, which keeps the following ids with their own book.
                if (ids[next] <= 0) continue;
                // The category is looked up at the book's first valid contact, so a book that
                // brought none does not leave an empty category behind. The id is then reused for
                // the rest of the book.
                if (category <= 0) category = Request.ContactSink->FindOrAddCategoryPath(EudoraBookName(Books[book]), false);
                if (category > 0) Request.CategoryTree->AddContactToCategoryIfMissing(ids[next], category);
            }
            next = end;
        }
    });
}

TImportOutcome ImportEudoraSource(const QStringList& Books, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    // The whole result is kept, because filing by book needs ContactsPerFile, which OutcomeOf does
    // not pass on.
    const TFileImportResult result = ImportEudoraFiles(Books, FileContext(Request, Books));
    // Filing comes after the import, when the ids exist. The option is the tab's check box for
    // making a category per book.
    if (Request.Option && result.Outcome.Added > 0) FileIntoBookCategories(Books, result, Request);
    return OutcomeOf(result);
}

TImportOutcome ImportContactFileSource(const QStringList& Files, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportContactFiles(Files, FileContext(Request, Files)));
}

// The entry of the folder whose name is Name without regard to letter case;
// empty when there is none.
QString EntryOf(const QDir& Folder, const QString& Name, QDir::Filters Kind) {
    // A name spelled exactly as asked wins; the listing below is for file systems where "nickname"
    // and "NickName" are different entries.
    if (QFileInfo(Folder.filePath(Name)).exists()) return Folder.filePath(Name);
    for (const QString& entry : Folder.entryList(Kind | QDir::Hidden))
        if (entry.compare(Name, Qt::CaseInsensitive) == 0) return Folder.filePath(entry);
    return {};
}

QString BookTitle(const QString& FileName) {
    QString name = QFileInfo(FileName).fileName();
    // The ending is matched in any letter case and its four characters are cut: "Friends.TXT"
    // becomes "Friends". Other names stay whole.
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

// The Eudora books: the folder the user picks (the Eudora program's folder
// first), its default book and the books of its NickName folder, each asked for.
QStringList ChooseEudoraBooks(TFmImportFacade&) {
    ShowMessageDlg(TranslateText(QStringLiteral(
                       "Velmora will locate the address books under the Eudora program folder by default.")) +
                       u'\n' +
                       TranslateText(QStringLiteral(
                           "If you have the address books stored in other location, please specify.")),
                   TMsgDlgType::mtInformation, mbOK);
    const QString folder = Prompter().BrowseFolder(TranslateText(QStringLiteral("Directory of Eudora Address Book")),
                                                   TFmImportFacade::GetEudoraFolder());
    // An empty folder means the user gave none. The empty list makes BnImportClick stop without a
    // message.
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    QStringList nickBooks;
    // The NickName folder is optional: when it is missing, the list stays empty and the default
    // book is the one question asked.
    if (const QString nick = EntryOf(dir, QStringLiteral("NickName"), QDir::Dirs); !nick.isEmpty()) {
        const QDir nickDir(nick);
        // Sorted by name without regard to case, so the questions come in a predictable order.
        for (const QString& entry : nickDir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden,
                                                      QDir::Name | QDir::IgnoreCase))
            nickBooks << nickDir.filePath(entry);
    }
    // The default book goes first, then the others. Each book's position in this list is what
    // later pairs it with its contact count and category.
    QStringList books;
    if (ShowMessageDlg(TranslateText(QStringLiteral("Do you want to import Eudora default book?")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
        // A missing default book gives a warning but does not end the choice; the other books are
        // still offered.
        const QString book = EntryOf(dir, QStringLiteral("nndbase.txt"), QDir::Files);
        if (!book.isEmpty()) books << book;
        else ShowMessageDlg(TranslateText(QStringLiteral("The default book does not exist")), TMsgDlgType::mtWarning, mbOK);
    }
    // A refused book is left out and the next one is asked about, so refusing them all gives an
    // empty list and no import.
    for (const QString& book : std::as_const(nickBooks))
        if (ShowMessageDlg(TranslateText(QStringLiteral("Ready to import this book: ")) + QuotedValue(BookTitle(book), 80),
                           TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
            books << book;
    return books;
}

// Outlook's data files, once the user has said the import may start.
QStringList ChooseOutlookFiles(TFmImportFacade& Dialog) {
    // Any answer but Yes returns an empty list, which ends the import before a file dialog opens.
    if (ShowMessageDlg(TranslateText(QStringLiteral(
                           "You are going to import contacts from MS Outlook. Please press Yes to continue.")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return {};
    return Dialog.OpenFileNames(QStringLiteral("Outlook data file|*.pst"), QString());
}

// The vCard files; the window moves aside first, as it always has, but no
// farther than its buttons stay in sight.
QStringList ChooseVCardFiles(TFmImportFacade& Dialog) {
    // Inside an MDI area the dialog is wrapped in a subwindow, and it is that frame which has to
    // move; moving the dialog would shift it within its own frame.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(Dialog.parentWidget()) ? Dialog.parentWidget() : &Dialog;
    QPoint to(80, 216);
    // The target is limited to what the area can show. With an area 800 wide, a frame of 600
    // leaves 200, so x stays 80; a frame of 750 leaves 50, so x becomes 50. A frame larger than
    // the area goes to 0, since the inner maximum keeps the upper bound from turning negative. A
    // top-level window has no area and takes the target as it is.
    if (const QWidget* area = frame->isWindow() ? nullptr : frame->parentWidget())
        to = QPoint(qBound(0, to.x(), qMax(0, area->width() - frame->width())),
                    qBound(0, to.y(), qMax(0, area->height() - frame->height())));
    frame->move(to);
    return Dialog.OpenFileNames(QStringLiteral("VCard|*.vcf"), QStringLiteral("Select multiple vCard  files"));
}

// The lines of the Windows contacts box, each a file (blank lines left out).
QStringList ChooseVistaFiles(TFmImportFacade& Dialog) {
    QStringList files;
    // Trimming serves the blank test alone; the line itself is kept with any spaces it has, since
    // they may belong to the file name.
    for (const QString& line : Dialog.EdVista->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty()) files << line;
    return files;
}

// A text box that takes files dropped from the desktop's file manager: their
// paths replace its lines.
class TFileDropBox : public QPlainTextEdit {
public:
    TFileDropBox(TFmImportFacade& Dialog, QWidget* Parent) : QPlainTextEdit(Parent), Dialog_(Dialog) {
        setAcceptDrops(true);
    }

protected:
    // Drags that carry URLs are accepted here and again on each move, so that the drop gets
    // through. Everything else is left to the editor's own text handling.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
        else QPlainTextEdit::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
        else QPlainTextEdit::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent* event) override {
        // Plain text is dropped into the box as in any editor.
        if (!event->mimeData()->hasUrls()) return QPlainTextEdit::dropEvent(event);
        QStringList files;
        // URLs that are not local files, such as web links, have no path to read and are left out.
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) files << url.toLocalFile();
        // The dialog sets the text, so a drop replaces the list instead of being inserted at the
        // cursor.
        Dialog_.VistaFilesDropped(files);
        event->acceptProposedAction();
    }

private:
    TFmImportFacade& Dialog_;
};

// Called through the row's BuildPage while the constructor runs, so it can rely on the page and
// its layout but not on the dialog's lower buttons.
void BuildVistaPage(TFmImportFacade& Dialog, QWidget* Page) {
    auto* box = new TFileDropBox(Dialog, Page);
    box->setObjectName(QStringLiteral("EdVista"));
    // One line stands for one file, so a long path must not be wrapped into what looks like
    // several.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setPlainText(TranslateText(QString::fromLatin1(kVistaDropLine)));
    if (auto* layout = qobject_cast<QBoxLayout*>(Page->layout())) layout->addWidget(box, 1);
    // ChooseVistaFiles and VistaFilesDropped reach the box through this pointer.
    Dialog.EdVista = box;
}

// The page must already have a layout. The object name matters beyond looks:
// SetCsvTemplateCommands finds its buttons by it.
QPushButton* PageButton(QWidget* Page, const char* Name, const char* Caption) {
    auto* button = new QPushButton(QString::fromUtf8(Caption), Page);
    button->setObjectName(QString::fromLatin1(Name));
    Page->layout()->addWidget(button);
    return button;
}

void BuildCsvPage(TFmImportFacade& Dialog, QWidget* Page) {
    QPushButton* add = PageButton(Page, "Button2", "Add Import Template");
    QPushButton* edit = PageButton(Page, "Button3", "Edit Import Template");
    // Both buttons stay disabled until SetCsvTemplateCommands supplies something for them to run.
    add->setEnabled(false);
    edit->setEnabled(false);
    // Passing the dialog as context ends the connection when the dialog is destroyed, so the
    // captured reference is not used after that.
    QObject::connect(add, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.AddCsvTemplate(); });
    QObject::connect(edit, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.EditCsvTemplate(); });
}

// The contacts folders of the .pst files chosen together, as one tree. A
// file that cannot be read (not a .pst, or damaged) is noted, and the other
// files go on.
class TPstFilesSource : public IOutlookSource {
public:
    explicit TPstFilesSource(QStringList Files) : Files_(std::move(Files)) {}
    // Asks a temporary source with an empty path, so none of the chosen files is involved.
    QString Version() const override { return TPstOutlookSource(QString()).Version(); }
    TOutlookFolder ContactsFolder() override {
        TOutlookFolder root;
        // Each file's contacts folder becomes a child of one unnamed root, which lets the importer
        // walk several files as if they were one.
        for (const QString& file : std::as_const(Files_)) {
            try {
                root.Folders << TPstOutlookSource(file).ContactsFolder();
            } catch (const EOutlookFileError& e) {
                // One line per unreadable file, shown later ahead of the importer's own errors.
                Errors += e.Message() + u'\n';
            }
        }
        return root;
    }
    // Filled while ContactsFolder runs, so it is worth reading once the import has walked the
    // source.
    QString Errors;

private:
    QStringList Files_;
};

// The Outlook tab: the contacts folders of the .pst files the user chose,
// all of them one import.
TImportOutcome ImportOutlookSource(const QStringList& Files, const TImportRequest& Request) {
    TImportOutcome outcome;
    if (!Request.ContactSink) return outcome;
    TPstFilesSource source(Files);
    TOutlookToContacts importer(source);
    // Template and files folder are set before ImportFromOutlook, which does the reading.
    importer.SetTemplate(LoadOutlookImportTemplate(Request.WorkingDir));
    // The station settings may be absent; the importer then keeps the files folder it started
    // with.
    if (StationSettings) importer.SetFilesFolder(StationSettings->GetFilesFolder());
    importer.ImportFromOutlook(Request.Option);
    // The importer first builds a contacts document. If it holds anything, the document goes to
    // the XML reader, which stores the contacts; if it is empty, there is nothing to store and
    // just the importer's errors are reported.
    if (!importer.ContactsNode.Children().isEmpty())
        outcome = HandToXmlReader(importer, *Request.ContactSink, Request.FormFactory, Files);
    else
        outcome.ImporterErrors = importer.ErrorText;
    // Done after both branches, so unreadable files are reported whether or not the others brought
    // contacts.
    outcome.ImporterErrors.prepend(source.Errors);
    return outcome;
}

// The address book tab: nothing here reads an address book; it says so.
void RunWab(TFmImportFacade&) { ShowMessageDlg(WabUnavailableText(), TMsgDlgType::mtInformation, mbOK); }

// The CSV import has its own window, so this passes on the state of the category check box and is
// done; without a factory nothing happens.
void RunCsv(TFmImportFacade& Dialog) {
    if (IFormFactory* factory = Dialog.FormFactory()) factory->ShowCsvImport(Dialog.CreateCategories());
}

} // namespace

// Works on one kind of editor, person or company. A zero id from the factory means that no such
// editor is open.
void ResetOpenEditor(IFormFactory& Factory, bool IsCompany) {
    // Only an editor the user has open: an import opens none, which would take the keyboard.
    if (!Factory.EditorContactId(IsCompany)) return;
    if (IsCompany) Factory.ShowCompany(-1);
    else Factory.ShowPerson(-1);
}

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Row order is tab order, and Tab is the key SourceIndex searches for. Step strings
// are read left to right by RunSteps: "TLI" refreshes categories, then the list, then the
// initials, and "" does nothing. Fields a row leaves out keep the defaults of TImportSource.
// Option.Name, MappingFilter and TemplateFile are tested by their first character, so they may be
// empty but not null, while PersonStepsWithOption may be null.
const QList<TImportSource>& ImportSources() {
    // clang-format off
    static const QList<TImportSource> sources{
        {.Tab = "TabXml", .Caption = "XML", .Label = "XML of Velmora", .FileFilter = "Xml with Contacts|*.xml",
         .HelpPage = "import_from_xml.htm", .ImportFiles = ImportXmlSource, .Enabled = true,
         .FailurePhrase = "   while importing contacts from XML.", .PersonSteps = "EDLIT", .CompanySteps = "EDLIT",
         .OnlyWhenAdded = true, .CategoryEditorsFirst = true},
        {.Tab = "TabOutlook", .Caption = "MS Outlook", .Label = "MS Outlook", .FileFilter = "Outlook data file|*.pst",
         .HelpPage = "import_from_ms_outlook.htm", .ImportFiles = ImportOutlookSource, .Enabled = true,
         .Option = {"ChkOutlookGroups", "Import Outlook Groups",
                    "Create categories of the first level for each category(group) of Outlook Contacts and import "
                    "categories of each contact.", true},
         .MultipleFiles = true, .ChooseFiles = ChooseOutlookFiles,
         .TemplateFile = "ImportOutlook.xml",
         .TemplateErrorPrefix = "Error when loading XML template of importing Outlook: ",
         .FailurePhrase = " While importing from outlook.", .PersonSteps = "CDELIT", .CompanySteps = "CDELIT"},
        {.Tab = "TabWab", .Caption = "WAB", .Label = kWabUnavailable,
         .FileFilter = "Addressbook of Outlook Express|*.wab", .HelpPage = "import_from_ms_outlook_express.htm",
         .Enabled = true, .TemplateFile = "ImportOutlookExpress.xml",
         .TemplateErrorPrefix = "Error when loading XML template of importing Outlook Express: ",
         .FailurePhrase = " While importing from Outlook Express.", .PersonSteps = "CEDLI",
         .CompanySteps = "", .OnlyWhenAdded = true, .Run = RunWab},
        {.Tab = "TabVCard", .Caption = "vCard", .Label = "Electronic Business Card (vCard files)",
         .FileFilter = "VCard|*.vcf", .HelpPage = "import_from_vcard.htm",
         .ImportFiles = ImportVCardSource, .Enabled = true,
         .Option = {"ChkMultiCard", "Each file contains multiple vCards", "", false}, .MultipleFiles = true,
         .ChooseFiles = ChooseVCardFiles, .TemplateFile = "ImportVCard.xml",
         .TemplateErrorPrefix = "Error when loading XML template of importing vCard: ",
         .FailurePhrase = " While Importing vCard files"},
        {.Tab = "TabMozilla", .Caption = "Mozilla", .Label = "Netscape, Mozilla, Thunderbird (LDIF file exported)",
         .FileFilter = "LDIF|*.ldif", .HelpPage = "import_from_netscapemozillathu.htm",
         .ImportFiles = ImportMozillaSource, .Enabled = true,
         .FailurePhrase = " While importing LDIF."},
        {.Tab = "TabEudora", .Caption = "Eudora", .Label = "Eudora address book (default one or specified folder)",
         .HelpPage = "import_from_eudora.htm", .ImportFiles = ImportEudoraSource, .Enabled = true,
         .Option = {"ChkEudoraGroups", "Create category for each book of Eudora",
                    "Locate the address books under the Eudora program folder by default, and create a category "
                    "for each book.", true},
         .ChooseFiles = ChooseEudoraBooks, .TemplateFile = "ImportEudora.xml",
         .TemplateErrorPrefix = "Error when loading XML template of importing Eudora: ",
         .FailurePhrase = " While importing from Eudora.", .CompanySteps = "", .PersonStepsWithOption = "TLI",
         .OnlyWhenAdded = true},
        {.Tab = "TabCSV", .Caption = "CSV", .Label = "Comma Separated Value  (*.csv file)",
         .HelpPage = "import_from_csv.htm", .Enabled = true, .Run = RunCsv, .BuildPage = BuildCsvPage},
        {.Tab = "TabLdif", .Caption = "LDIF", .Label = "Import LDIF with mapping defined in XML",
         .FileFilter = "LDIF|*.ldif", .HelpPage = "import_from_ldif.htm", .ImportFiles = ImportLdifSource,
         .Enabled = true, .FailurePhrase = " While importing LDIF.", .MappingFilter = "XML with mapping info|*.xml"},
        {.Tab = "TabVista", .Caption = "Vista", .Label = "Windows Vista Contact files",
         .HelpPage = "import_from_windows_vista_contac.htm", .ImportFiles = ImportContactFileSource, .Enabled = true,
         .ChooseFiles = ChooseVistaFiles, .FailurePhrase = " While importing Windows contact files.",
         .PersonSteps = "CEDLI", .CompanySteps = "", .OnlyWhenAdded = true, .BuildPage = BuildVistaPage},
    };
    // clang-format on
    return sources;
}

TFmImportFacade::TFmImportFacade(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmImportFacade"));
    setWindowTitle(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    const QList<TImportSource>& sources = ImportSources();
    // The same index picks the row and its tab, which the rest of the class depends on: a tab
    // added outside this loop's order would run another row's import.
    for (int i = 0; i < sources.size(); ++i) {
        const TImportSource& source = sources[i];
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QString::fromLatin1(source.Tab));
        auto* pageLayout = new QVBoxLayout(page);
        auto* label = new QLabel(QString::fromUtf8(source.Label), page);
        // A long description wraps instead of widening the dialog past the main window.
        label->setWordWrap(true);
        pageLayout->addWidget(label);
        // An empty name means that the source has no option and gets no check box.
        if (*source.Option.Name) {
            auto* box = new QCheckBox(QString::fromUtf8(source.Option.Caption), page);
            // OptionBox finds the box again by this name.
            box->setObjectName(QString::fromLatin1(source.Option.Name));
            box->setChecked(source.Option.Checked);
            if (*source.Option.Hint) box->setToolTip(QString::fromUtf8(source.Option.Hint));
            pageLayout->addWidget(box);
        }
        // A mapping filter gives the page a button and a label. The label's text is also where the
        // chosen path is stored; no separate field holds it.
        if (*source.MappingFilter) {
            auto* button = PageButton(page, "Button4", "Load mapping in XML");
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QStringLiteral("XML:"), page));
            auto* chosen = new QLabel(page);
            chosen->setObjectName(QStringLiteral("LbLdifXml"));
            chosen->setStyleSheet(QStringLiteral("color: navy"));
            row->addWidget(chosen, 1);
            pageLayout->addLayout(row);
            connect(button, &QPushButton::clicked, this, &TFmImportFacade::ChooseMappingFile);
        }
        // Extra widgets go below the label and the option but above the stretch, which pushes them
        // all to the top of the page.
        if (source.BuildPage) source.BuildPage(*this, page);
        pageLayout->addStretch(1);
        PageControl1->addTab(page, QString::fromUtf8(source.Caption));
        // A row can be used when it has either a reader or a Run function; without both, its tab
        // is shown but disabled.
        const bool enabled = source.Enabled && (source.ImportFiles || source.Run);
        PageControl1->setTabEnabled(i, enabled);
        if (!enabled) PageControl1->setTabToolTip(i, QStringLiteral("Not available in this version"));
    }
    PageControl1->setCurrentIndex(0);

    ChkCreateCategories = new QCheckBox(QStringLiteral("Create New Categories before Importing"), this);
    ChkCreateCategories->setObjectName(QStringLiteral("ChkCreateCategories"));
    ChkCreateCategories->setToolTip(QStringLiteral("Create new categories before importing contacts"));
    layout->addWidget(ChkCreateCategories);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Adds to the row at once, so the order of the calls below is the order of the buttons on
    // screen.
    auto button = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    BnImport = button("BnImport", "Im&port");
    Button1 = button("Button1", "&Close");
    BnHelp = button("BnHelp", "&Help");
    layout->addLayout(buttons);
    connect(BnImport, &QPushButton::clicked, this, &TFmImportFacade::BnImportClick);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    CloseOnEscape(this, Button1);
    connect(BnHelp, &QPushButton::clicked, this, &TFmImportFacade::BnHelpClick);

    // Comes last, because the width is worked out from the finished tabs and layout.
    resize(WidthShowingAllTabs(*PageControl1, *layout, 480), 300);
}

TFmImportFacade::~TFmImportFacade() = default;

// Other code appends names straight to this folder, so a missing slash is added: "C:/data" becomes
// "C:/data/". An empty folder stays empty, since a lone slash would mean the root.
void TFmImportFacade::SetWorkingDir(const QString& Folder) {
    WorkingDir_ = Folder;
    if (!WorkingDir_.isEmpty() && !WorkingDir_.endsWith(QLatin1Char('/'))) WorkingDir_ += QLatin1Char('/');
}

// An empty function is allowed and leaves its button disabled.
void TFmImportFacade::SetCsvTemplateCommands(std::function<void()> Add, std::function<void()> Edit) {
    AddCsvTemplate_ = std::move(Add);
    EditCsvTemplate_ = std::move(Edit);
    if (auto* add = findChild<QPushButton*>(QStringLiteral("Button2"))) add->setEnabled(bool(AddCsvTemplate_));
    if (auto* edit = findChild<QPushButton*>(QStringLiteral("Button3"))) edit->setEnabled(bool(EditCsvTemplate_));
}

// Returns -1 for an unknown key. ImportFiles, RunAfterImport and ImportXmlFile use the result as
// an index without testing it, so the keys they pass, "TabXml" among them, must be in the table.
int TFmImportFacade::SourceIndex(const QString& Tab) const {
    const QList<TImportSource>& sources = ImportSources();
    for (int i = 0; i < sources.size(); ++i)
        if (Tab == QLatin1String(sources[i].Tab)) return i;
    return -1;
}

const TImportSource& TFmImportFacade::ActiveSource() const {
    const int index = PageControl1->currentIndex();
    // With no current tab Qt reports -1, and the first row stands in.
    return ImportSources()[index < 0 ? 0 : index];
}

bool TFmImportFacade::CreateCategories() const { return ChkCreateCategories->isChecked(); }

// Null for a source without an option. The index must be a valid row.
QCheckBox* TFmImportFacade::OptionBox(int Index) const {
    const TImportSource& source = ImportSources()[Index];
    if (!*source.Option.Name) return nullptr;
    return PageControl1->widget(Index)->findChild<QCheckBox*>(QString::fromLatin1(source.Option.Name));
}

// Null on tabs without a mapping row; callers use that to tell whether a source needs a mapping
// file.
QLabel* TFmImportFacade::MappingLabel(int Index) const {
    return PageControl1->widget(Index)->findChild<QLabel*>(QStringLiteral("LbLdifXml"));
}

void TFmImportFacade::AddCsvTemplate() {
    // Calling an empty std::function would throw, so it is tested first.
    if (AddCsvTemplate_) AddCsvTemplate_();
}

void TFmImportFacade::EditCsvTemplate() {
    if (EditCsvTemplate_) EditCsvTemplate_();
}

void TFmImportFacade::ChooseMappingFile() {
    const int index = PageControl1->currentIndex();
    QLabel* label = index < 0 ? nullptr : MappingLabel(index);
    if (!label) return;
    // Whatever the prompt returns replaces the old path. An empty answer therefore clears it, and
    // Import will ask for a mapping file again.
    label->setText(Prompter().OpenFileName(QString(), QString::fromUtf8(ImportSources()[index].MappingFilter),
                                           QString()));
}

QStringList TFmImportFacade::OpenFileNames(const QString& Filter, const QString& Title) {
    // A function set from elsewhere takes the place of the file dialog. It gets the filter in its
    // original form, without the title.
    if (OpenFileNames_) return OpenFileNames_(Filter);
    QString qtFilter = Filter;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Turns the "name|pattern" form into Qt's: "VCard|*.vcf" becomes "VCard (*.vcf)". Parts after
    // the second are dropped, and a filter without a bar goes through unchanged.
    if (parts.size() >= 2) qtFilter = parts[0] + QStringLiteral(" (") + parts[1] + QLatin1Char(')');
    return QFileDialog::getOpenFileNames(this, Title, QString(), qtFilter);
}

QString TFmImportFacade::GetEudoraFolder() {
    TRegistry registry;
    registry.RootKey = HKEY_CURRENT_USER;
    // Without the key the result is empty, and the folder prompt starts with no suggestion.
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Qualcomm\\Eudora\\LaunchManager"))) return {};
    const QString path = registry.ReadString(QStringLiteral("DLLPath"));
    // Cuts after the last separator of either kind: "C:\Eudora\a.dll" has it at index 9, so the
    // first 10 characters, "C:\Eudora\", remain. A value without a separator gives -1 and so an
    // empty folder.
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

void TFmImportFacade::VistaFilesDropped(const QStringList& Files) {
    if (!EdVista) return;
    // One path per line, the form ChooseVistaFiles splits again.
    EdVista->setPlainText(Files.join(u'\n'));
}

// Loads the template once before any contact is read, so that a broken one stops the import at the
// start. The loaded template is thrown away; what counts is whether loading raises an exception.
// Sources without a template pass.
bool TFmImportFacade::TemplateReadable(const TImportSource& Source) {
    if (!*Source.TemplateFile) return true;
    try {
        // The Outlook template has its own loader, which takes the working folder itself rather
        // than its templates subfolder.
        if (QLatin1String(Source.TemplateFile) == QLatin1String("ImportOutlook.xml")) {
            LoadOutlookImportTemplate(WorkingDir_);   // the program's own when the folder has none
        } else {
            // The folder is put together as in FileContext, so the check looks where the import
            // will look.
            TFileImportContext context;
            context.TemplatesDir = WorkingDir_ + QStringLiteral("templates/");
            LoadImportTemplate(context, QString::fromLatin1(Source.TemplateFile));
        }
    } catch (const Exception& e) {
        ShowMessageDlg(TranslateText(QString::fromUtf8(Source.TemplateErrorPrefix) + e.Message()),
                       TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

// Collects the dialog's state into a request and runs the row's reader. False means that an
// exception ended the import; it has then been shown, and Outcome is as the caller passed it.
bool TFmImportFacade::ImportFiles(const TImportSource& Source, const QStringList& Files, TImportOutcome& Outcome) {
    // The row is found by its key, not by the current tab, because ImportXmlFile runs the XML
    // source whichever tab is showing.
    const int index = SourceIndex(QString::fromLatin1(Source.Tab));
    TImportRequest request;
    request.WorkingDir = WorkingDir_;
    // Without a check box the request keeps its default option.
    if (QCheckBox* box = OptionBox(index)) request.Option = box->isChecked();
    if (QLabel* mapping = MappingLabel(index)) request.MappingFile = mapping->text();
    request.ContactSink = Sink_;
    request.CategoryTree = CategoryTree_;
    request.FormFactory = FormFactory_;
    TBusyCursor busy;
    try {
        // Everything chosen in one go is one import: one summary, one category question.
        Outcome = Source.ImportFiles(Files, request);
    } catch (const Exception& e) {
        // The normal pointer comes back before the message box opens, so the user does not answer
        // it under an hour-glass.
        busy.Restore();
        ShowMessageDlg(FailureReport(e, QString::fromUtf8(Source.FailurePhrase)), TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

void TFmImportFacade::BnImportClick() {
    const int index = PageControl1->currentIndex();
    if (index < 0) return;
    const TImportSource& source = ImportSources()[index];
    if (!source.Enabled) return;
    // A Run function handles the whole click by itself: no file choice, template check or
    // follow-up happens here.
    if (source.Run) return source.Run(*this);
    if (!source.ImportFiles) return;
    // The mapping is checked before the files are asked for, so the user does not choose files for
    // an import that cannot start. A folder or a file that is gone counts as no mapping.
    if (QLabel* mapping = MappingLabel(index)) {
        if (mapping->text().isEmpty() || !QFileInfo(mapping->text()).isFile()) {
            ShowMessageDlg(TranslateText(QStringLiteral("You need to locate an XML file with mapping info.")),
                           TMsgDlgType::mtInformation, mbOK);
            return;
        }
    }
    const QString filter = QString::fromUtf8(source.FileFilter);
    QStringList files;
    // The source's own chooser comes first, then the dialog for several files, then the prompt for
    // one. All three mean "nothing chosen" by an empty list.
    if (source.ChooseFiles) {
        files = source.ChooseFiles(*this);
    } else if (source.MultipleFiles) {
        files = OpenFileNames(filter, QString());
    } else {
        const QString file = Prompter().OpenFileName(QString(), filter, QString());
        if (!file.isEmpty()) files << file;
    }
    // The order matters: when nothing was chosen, the template is not loaded and cannot raise an
    // error message.
    if (files.isEmpty() || !TemplateReadable(source)) return;
    TImportOutcome outcome;
    const bool ok = ImportFiles(source, files, outcome);
    // Problems the reader noted do not cancel the follow-up: contacts that did get in still have
    // to appear in the lists.
    if (!outcome.ImporterErrors.isEmpty())
        ShowMessageDlg(BoundedMessage(outcome.ImporterErrors), TMsgDlgType::mtWarning, mbOK);
    if (ok) RunAfterImport(source, outcome);
}

// Imports a file whose path is already known, with no chooser. The XML source puts nothing into
// ImporterErrors, so there is no such text to show here.
void TFmImportFacade::ImportXmlFile(const QString& FileName) {
    if (FileName.isEmpty()) return;
    const TImportSource& source = ImportSources()[SourceIndex(QStringLiteral("TabXml"))];
    TImportOutcome outcome;
    if (ImportFiles(source, {FileName}, outcome)) RunAfterImport(source, outcome);
}

// The caller must have made sure of the form factory. The refresh follows the editor, so that
// categories just created or changed show up.
void TFmImportFacade::EditCategories(bool IsCompany) {
    if (IsCompany) {
        FormFactory_->EditCompaniesCategories();
        FormFactory_->RefreshCompaniesCategories();
    } else {
        FormFactory_->EditPeopleCategories();
        FormFactory_->RefreshPeopleCategories();
    }
}

void TFmImportFacade::RunAfterImport(const TImportSource& Source, const TImportOutcome& Outcome) {
    // The steps below use the factory without testing it again; this is the check they rely on.
    if (!FormFactory_) return;
    if (Source.OnlyWhenAdded && Outcome.Added <= 0) return;
    // Such a source opens the category editors ahead of all its steps, companies first, and each
    // kind only if the import brought contacts of it. Other rows ask through the letter C in their
    // steps.
    if (Source.CategoryEditorsFirst && CreateCategories()) {
        if (!Outcome.CompanyIds.isEmpty()) EditCategories(true);
        if (!Outcome.PeopleIds.isEmpty()) EditCategories(false);
    }
    const QCheckBox* option = OptionBox(SourceIndex(QString::fromLatin1(Source.Tab)));
    // For Eudora a ticked box selects "TLI", so the category tree is refreshed as well; an
    // unticked box falls back to PersonSteps.
    const bool withOption = Source.PersonStepsWithOption && option && option->isChecked();
    RunSteps(withOption ? Source.PersonStepsWithOption : Source.PersonSteps, false, Outcome.PeopleIds);
    RunSteps(Source.CompanySteps, true, Outcome.CompanyIds);
}

void TFmImportFacade::RunSteps(const char* Steps, bool IsCompany, const QStringList& Ids) {
    // An import that brought no contacts of this kind leaves its windows alone.
    if (Ids.isEmpty()) return;
    // The hour-glass covers the reloads; the category dialogs wait for the user.
    std::optional<TBusyCursor> busy;
    for (const char* step = Steps; *step; ++step) {
        switch (*step) {
        case 'C':
            // The check box is read at this moment, so the letter has no effect while the box is
            // unticked.
            if (CreateCategories()) EditCategories(IsCompany);
            break;
        case 'D':
            FormFactory_->DefineCategoriesOfContacts(Ids, IsCompany);
            // Set once the category dialog is finished, and held until the function returns.
            busy.emplace();
            break;
        case 'E':
            ResetOpenEditor(*FormFactory_, IsCompany);
            break;
        case 'L':
            if (IsCompany) FormFactory_->RefreshCompaniesList();
            else FormFactory_->RefreshPeopleList();
            break;
        case 'I':
            if (IsCompany) FormFactory_->RefreshCompaniesInitials();
            else FormFactory_->RefreshPeopleInitials();
            break;
        case 'T':
            if (IsCompany) FormFactory_->RefreshCompaniesCategories();
            else FormFactory_->RefreshPeopleCategories();
            break;
        // A letter with no case is passed over and the remaining steps still run.
        default:
            break;
        }
    }
}

void TFmImportFacade::BnHelpClick() {
    // The page belongs to the tab being shown; without a factory the button does nothing.
    if (FormFactory_) FormFactory_->ShowHelpPage(QString::fromUtf8(ActiveSource().HelpPage));
}

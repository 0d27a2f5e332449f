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
#include "data/IntfContactSink.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"
#include "WindowKeys.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The XML tab: the file as the migration reads it (settings question, summary).
TImportOutcome ImportXmlSource(const QString& FileName, const TImportRequest& Request) {
    TImportOutcome outcome;
    if (!Request.ContactSink) return outcome;
    TXmlImportResult result;
    ImportXmlFile(FileName, *Request.ContactSink, Request.FormFactory, result,
                  [] { QCoreApplication::processEvents(); });
    outcome.Added = result.Added;
    outcome.PeopleIds = result.PeopleIds;
    outcome.CompanyIds = result.CompanyIds;
    return outcome;
}

// The file sources: each reads one file (as the dialog hands them over) into
// a contacts document for the XML reader; their problems come back as the
// importer's errors, which the dialog shows after the import.
TFileImportContext FileContext(const TImportRequest& Request) {
    TFileImportContext context = TFileImportContext::FromSettings(*Request.ContactSink, Request.FormFactory);
    context.TemplatesDir = Request.WorkingDir + QStringLiteral("templates/");
    return context;
}

TImportOutcome OutcomeOf(const TFileImportResult& Result) {
    TImportOutcome outcome = Result.Outcome;
    if (!Result.ErrorText.isEmpty()) outcome.ImporterErrors += Result.ErrorText;
    return outcome;
}

TImportOutcome ImportVCardSource(const QString& FileName, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportVCardFiles({FileName}, Request.Option, FileContext(Request)));
}

TImportOutcome ImportMozillaSource(const QString& FileName, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportLdifFile(FileName, QString(), FileContext(Request)));   // the shipped mapping
}

TImportOutcome ImportLdifSource(const QString& FileName, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportLdifFile(FileName, Request.MappingFile, FileContext(Request)));
}

TImportOutcome ImportEudoraSource(const QString& FileName, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportEudoraFiles({FileName}, FileContext(Request)));
}

TImportOutcome ImportContactFileSource(const QString& FileName, const TImportRequest& Request) {
    if (!Request.ContactSink) return {};
    return OutcomeOf(ImportContactFiles({FileName}, FileContext(Request)));
}

QPushButton* PageButton(QWidget* Page, const char* Name, const char* Caption) {
    auto* button = new QPushButton(QString::fromUtf8(Caption), Page);
    button->setObjectName(QString::fromLatin1(Name));
    Page->layout()->addWidget(button);
    return button;
}

void BuildCsvPage(TFmImportFacade& Dialog, QWidget* Page) {
    QPushButton* add = PageButton(Page, "Button2", "Add Import Template");
    QPushButton* edit = PageButton(Page, "Button3", "Edit Import Template");
    add->setEnabled(false);
    edit->setEnabled(false);
    QObject::connect(add, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.AddCsvTemplate(); });
    QObject::connect(edit, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.EditCsvTemplate(); });
}

// The Outlook tab: the contacts folders of the .pst files the user chose. A
// file that cannot be read (not a .pst, or damaged) is reported after the
// import, and the other files go on.
TImportOutcome ImportOutlookSource(const QString& FileName, const TImportRequest& Request) {
    TImportOutcome outcome;
    if (!Request.ContactSink) return outcome;
    TPstOutlookSource source(FileName);
    TOutlookToContacts importer(source);
    importer.SetTemplate(LoadOutlookImportTemplate(Request.WorkingDir));
    if (StationSettings) importer.SetFilesFolder(StationSettings->GetFilesFolder());
    try {
        importer.ImportFromOutlook(Request.Option);
    } catch (const EOutlookFileError& e) {
        outcome.ImporterErrors = e.Message() + u'\n';
        return outcome;
    }
    return HandToXmlReader(importer, *Request.ContactSink, Request.FormFactory);
}

// The address book tab: nothing here reads an address book; it says so.
void RunWab(TFmImportFacade&) { ShowMessageDlg(WabUnavailableText(), TMsgDlgType::mtInformation, mbOK); }

void RunCsv(TFmImportFacade& Dialog) {
    if (IFormFactory* factory = Dialog.FormFactory()) factory->ShowCsvImport(Dialog.CreateCategories());
}

} // namespace

const QList<TImportSource>& ImportSources() {
    // clang-format off
    static const QList<TImportSource> sources{
        {.Tab = "TabXml", .Caption = "XML", .Label = "XML of Velmora", .FileFilter = "Xml with Contacts|*.xml",
         .HelpPage = "import_from_xml.htm", .ImportFile = ImportXmlSource, .Enabled = true,
         .FailurePhrase = "   while importing contacts from XML.", .PersonSteps = "EDLIT", .CompanySteps = "EDLIT",
         .OnlyWhenAdded = true, .CategoryEditorsFirst = true},
        {.Tab = "TabOutlook", .Caption = "MS Outlook", .Label = "MS Outlook", .FileFilter = "Outlook data file|*.pst",
         .HelpPage = "import_from_ms_outlook.htm", .ImportFile = ImportOutlookSource, .Enabled = true,
         .Option = {"ChkOutlookGroups", "Import Outlook Groups",
                    "Create categories of the first level for each category(group) of Outlook Contacts and import "
                    "categories of each contact.", true},
         .MultipleFiles = true, .FailurePhrase = " While importing from outlook.", .PersonSteps = "CDELIT",
         .CompanySteps = "CDELIT"},
        {.Tab = "TabWab", .Caption = "WAB", .Label = kWabUnavailable,
         .FileFilter = "Addressbook of Outlook Express|*.wab", .HelpPage = "import_from_ms_outlook_express.htm",
         .Enabled = true, .FailurePhrase = " While importing from Outlook Express.", .PersonSteps = "CEDLI",
         .CompanySteps = "", .OnlyWhenAdded = true, .Run = RunWab},
        {.Tab = "TabVCard", .Caption = "vCard", .Label = "Electronic Business Card (vCard files)",
         .FileFilter = "VCard|*.vcf", .HelpPage = "import_from_vcard.htm",
         .ImportFile = ImportVCardSource, .Enabled = true,
         .Option = {"ChkMultiCard", "Each file contains multiple vCards", "", false}, .MultipleFiles = true,
         .FailurePhrase = " While Importing vCard files"},
        {.Tab = "TabMozilla", .Caption = "Mozilla", .Label = "Netscape, Mozilla, Thunderbird (LDIF file exported)",
         .FileFilter = "LDIF|*.ldif", .HelpPage = "import_from_netscapemozillathu.htm",
         .ImportFile = ImportMozillaSource, .Enabled = true,
         .FailurePhrase = " While importing LDIF."},
        {.Tab = "TabEudora", .Caption = "Eudora", .Label = "Eudora address book (default one or specified folder)",
         .FileFilter = "Eudora address book|*.txt", .HelpPage = "import_from_eudora.htm",
         .ImportFile = ImportEudoraSource, .Enabled = true,
         .Option = {"ChkEudoraGroups", "Create category for each book of Eudora",
                    "Locate the address books under the Eudora program folder by default, and create a category "
                    "for each book.", true},
         .MultipleFiles = true, .FailurePhrase = " While importing from Eudora.", .CompanySteps = "",
         .OnlyWhenAdded = true},
        {.Tab = "TabCSV", .Caption = "CSV", .Label = "Comma Separated Value  (*.csv file)",
         .HelpPage = "import_from_csv.htm", .Enabled = true, .Run = RunCsv, .BuildPage = BuildCsvPage},
        {.Tab = "TabLdif", .Caption = "LDIF", .Label = "Import LDIF with mapping defined in XML",
         .FileFilter = "LDIF|*.ldif", .HelpPage = "import_from_ldif.htm", .ImportFile = ImportLdifSource,
         .Enabled = true, .FailurePhrase = " While importing LDIF.", .MappingFilter = "XML with mapping info|*.xml"},
        {.Tab = "TabVista", .Caption = "Vista", .Label = "Windows Vista Contact files",
         .FileFilter = "Windows Contact|*.contact", .HelpPage = "import_from_windows_vista_contac.htm",
         .ImportFile = ImportContactFileSource, .Enabled = true,
         .MultipleFiles = true, .FailurePhrase = " While importing Windows contact files.", .PersonSteps = "CEDLI",
         .CompanySteps = "", .OnlyWhenAdded = true},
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
    for (int i = 0; i < sources.size(); ++i) {
        const TImportSource& source = sources[i];
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QString::fromLatin1(source.Tab));
        auto* pageLayout = new QVBoxLayout(page);
        auto* label = new QLabel(QString::fromUtf8(source.Label), page);
        // A long description wraps instead of widening the dialog past the main window.
        label->setWordWrap(true);
        pageLayout->addWidget(label);
        if (*source.Option.Name) {
            auto* box = new QCheckBox(QString::fromUtf8(source.Option.Caption), page);
            box->setObjectName(QString::fromLatin1(source.Option.Name));
            box->setChecked(source.Option.Checked);
            if (*source.Option.Hint) box->setToolTip(QString::fromUtf8(source.Option.Hint));
            pageLayout->addWidget(box);
        }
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
        if (source.BuildPage) source.BuildPage(*this, page);
        pageLayout->addStretch(1);
        PageControl1->addTab(page, QString::fromUtf8(source.Caption));
        const bool enabled = source.Enabled && (source.ImportFile || source.Run);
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

    OpenFileNames_ = [this](const QString& filter) {
        QString qtFilter = filter;
        const QStringList parts = filter.split(QLatin1Char('|'));
        if (parts.size() >= 2) qtFilter = parts[0] + QStringLiteral(" (") + parts[1] + QLatin1Char(')');
        return QFileDialog::getOpenFileNames(this, QString(), QString(), qtFilter);
    };
    resize(WidthShowingAllTabs(*PageControl1, *layout, 480), 300);
}

TFmImportFacade::~TFmImportFacade() = default;

void TFmImportFacade::SetWorkingDir(const QString& Folder) {
    WorkingDir_ = Folder;
    if (!WorkingDir_.isEmpty() && !WorkingDir_.endsWith(QLatin1Char('/'))) WorkingDir_ += QLatin1Char('/');
}

void TFmImportFacade::SetCsvTemplateCommands(std::function<void()> Add, std::function<void()> Edit) {
    AddCsvTemplate_ = std::move(Add);
    EditCsvTemplate_ = std::move(Edit);
    if (auto* add = findChild<QPushButton*>(QStringLiteral("Button2"))) add->setEnabled(bool(AddCsvTemplate_));
    if (auto* edit = findChild<QPushButton*>(QStringLiteral("Button3"))) edit->setEnabled(bool(EditCsvTemplate_));
}

int TFmImportFacade::SourceIndex(const QString& Tab) const {
    const QList<TImportSource>& sources = ImportSources();
    for (int i = 0; i < sources.size(); ++i)
        if (Tab == QLatin1String(sources[i].Tab)) return i;
    return -1;
}

const TImportSource& TFmImportFacade::ActiveSource() const {
    const int index = PageControl1->currentIndex();
    return ImportSources()[index < 0 ? 0 : index];
}

bool TFmImportFacade::CreateCategories() const { return ChkCreateCategories->isChecked(); }

QCheckBox* TFmImportFacade::OptionBox(int Index) const {
    const TImportSource& source = ImportSources()[Index];
    if (!*source.Option.Name) return nullptr;
    return PageControl1->widget(Index)->findChild<QCheckBox*>(QString::fromLatin1(source.Option.Name));
}

QLabel* TFmImportFacade::MappingLabel(int Index) const {
    return PageControl1->widget(Index)->findChild<QLabel*>(QStringLiteral("LbLdifXml"));
}

void TFmImportFacade::AddCsvTemplate() {
    if (AddCsvTemplate_) AddCsvTemplate_();
}

void TFmImportFacade::EditCsvTemplate() {
    if (EditCsvTemplate_) EditCsvTemplate_();
}

void TFmImportFacade::ChooseMappingFile() {
    const int index = PageControl1->currentIndex();
    QLabel* label = index < 0 ? nullptr : MappingLabel(index);
    if (!label) return;
    label->setText(Prompter().OpenFileName(QString(), QString::fromUtf8(ImportSources()[index].MappingFilter),
                                           QString()));
}

bool TFmImportFacade::ImportFiles(const TImportSource& Source, const QStringList& Files, TImportOutcome& Outcome) {
    const int index = SourceIndex(QString::fromLatin1(Source.Tab));
    TImportRequest request;
    request.WorkingDir = WorkingDir_;
    if (QCheckBox* box = OptionBox(index)) request.Option = box->isChecked();
    if (QLabel* mapping = MappingLabel(index)) request.MappingFile = mapping->text();
    request.ContactSink = Sink_;
    request.FormFactory = FormFactory_;
    TBusyCursor busy;
    try {
        for (const QString& file : Files) {
            const TImportOutcome one = Source.ImportFile(file, request);
            Outcome.Added += one.Added;
            Outcome.PeopleIds << one.PeopleIds;
            Outcome.CompanyIds << one.CompanyIds;
            Outcome.AddedIds << one.AddedIds;
            Outcome.ReaderErrors += one.ReaderErrors;
            Outcome.ImporterErrors += one.ImporterErrors;
        }
    } catch (const Exception& e) {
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
    if (source.Run) return source.Run(*this);
    if (!source.ImportFile) return;
    if (QLabel* mapping = MappingLabel(index)) {
        if (mapping->text().isEmpty() || !QFileInfo(mapping->text()).isFile()) {
            ShowMessageDlg(TranslateText(QStringLiteral("You need to locate an XML file with mapping info.")),
                           TMsgDlgType::mtInformation, mbOK);
            return;
        }
    }
    const QString filter = QString::fromUtf8(source.FileFilter);
    QStringList files;
    if (source.MultipleFiles) {
        files = OpenFileNames_(filter);
    } else {
        const QString file = Prompter().OpenFileName(QString(), filter, QString());
        if (!file.isEmpty()) files << file;
    }
    if (files.isEmpty()) return;
    TImportOutcome outcome;
    const bool ok = ImportFiles(source, files, outcome);
    if (!outcome.ImporterErrors.isEmpty())
        ShowMessageDlg(BoundedMessage(outcome.ImporterErrors), TMsgDlgType::mtWarning, mbOK);
    // Files imported before a failure stay; their contacts get their categories too.
    if (ok || outcome.Added > 0) RunAfterImport(source, outcome);
}

void TFmImportFacade::ImportXmlFile(const QString& FileName) {
    if (FileName.isEmpty()) return;
    const TImportSource& source = ImportSources()[SourceIndex(QStringLiteral("TabXml"))];
    TImportOutcome outcome;
    if (ImportFiles(source, {FileName}, outcome)) RunAfterImport(source, outcome);
}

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
    if (!FormFactory_) return;
    if (Source.OnlyWhenAdded && Outcome.Added <= 0) return;
    if (Source.CategoryEditorsFirst && CreateCategories()) {
        if (!Outcome.CompanyIds.isEmpty()) EditCategories(true);
        if (!Outcome.PeopleIds.isEmpty()) EditCategories(false);
    }
    RunSteps(Source.PersonSteps, false, Outcome.PeopleIds);
    RunSteps(Source.CompanySteps, true, Outcome.CompanyIds);
}

void TFmImportFacade::RunSteps(const char* Steps, bool IsCompany, const QStringList& Ids) {
    if (Ids.isEmpty()) return;
    // The hour-glass covers the reloads; the category dialogs wait for the user.
    std::optional<TBusyCursor> busy;
    for (const char* step = Steps; *step; ++step) {
        switch (*step) {
        case 'C':
            if (CreateCategories()) EditCategories(IsCompany);
            break;
        case 'D':
            FormFactory_->DefineCategoriesOfContacts(Ids, IsCompany);
            busy.emplace();
            break;
        case 'E':
            if (IsCompany) FormFactory_->ShowCompany(-1);
            else FormFactory_->ShowPerson(-1);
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
        default:
            break;
        }
    }
}

void TFmImportFacade::BnHelpClick() {
    if (FormFactory_) FormFactory_->ShowHelpPage(QString::fromUtf8(ActiveSource().HelpPage));
}

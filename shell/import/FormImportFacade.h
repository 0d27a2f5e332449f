#pragma once
// "Import": one tab per source of contacts. Its Import button runs the active
// tab's source on what the user chooses (files, a folder's books, dropped
// files): everything chosen in one go is one import, one contacts XML
// document that TXmlToContacts writes (same-name questions, one summary,
// progress with Cancel when it lasts), and afterwards the user gives the new
// contacts categories once and the lists are reloaded.
//
// Every source is one row of ImportSources(); a source joins the dialog by
// filling in its ImportFiles and turning Enabled on:
//   {.Tab = "TabVCard", .Caption = "vCard", ..., .FileFilter = "VCard|*.vcf",
//    .ImportFiles = ImportVCardSource, .Enabled = true}
// where ImportVCardSource builds one document of all files and returns HandToXmlReader(...).
//
//   auto* dialog = factory.ShowImport();   // one instance, an MDI child
//   dialog->ImportXmlFile(path);            // the XML tab without asking

#include "import/ComImportX.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class ICategoryTree;
class IFormFactory;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class IContactSink;
class TFmImportFacade;

// What a source's import is given besides its files.
struct TImportRequest {
    QString WorkingDir;            // ends with "/"; templates are under "templates/"
    bool Option = false;           // the state of the source's own check box
    QString MappingFile;           // the mapping chosen on the tab (sources that take one)
    IContactSink* ContactSink = nullptr;   // where the contacts are written; unset, nothing is imported
    ICategoryTree* CategoryTree = nullptr; // for the categories a source files its contacts into
    IFormFactory* FormFactory = nullptr;
};
// Imports the files as one import and reports what the reader wrote
// (HandToXmlReader's outcome); raises on a failure of the run.
using TImportFilesFunction = std::function<TImportOutcome(const QStringList& Files, const TImportRequest& Request)>;

// A check box of the source's own on its tab.
struct TImportOptionDef {
    const char* Name = "";
    const char* Caption = "";
    const char* Hint = "";
    bool Checked = false;
};

struct TImportSource {
    const char* Tab = "";            // object name of the tab page
    const char* Caption = "";        // the tab's caption
    const char* Label = "";          // the text on the tab
    const char* FileFilter = "";     // "Title|*.ext" of the open dialog
    const char* HelpPage = "";       // a page of the program's help folder
    TImportFilesFunction ImportFiles{};  // unset: the tab is shown disabled
    bool Enabled = false;
    TImportOptionDef Option{};
    bool MultipleFiles = false;      // the open dialog takes several files, imported together
    // What the user chooses instead of the open dialog (questions, a folder,
    // dropped files); nothing chosen: no import.
    std::function<QStringList(TFmImportFacade&)> ChooseFiles{};
    // The source's template under the working directory's templates/, read
    // before the import; when it cannot be read the error box starts with
    // TemplateErrorPrefix, and nothing is imported.
    const char* TemplateFile = "";
    const char* TemplateErrorPrefix = "";
    const char* FailurePhrase = "";  // follows "class--message" when the run raises
    // After the import, per kind with imported contacts, in this order:
    // C category editor (when "Create New Categories" is checked), D categories
    // of the imported contacts, E editor on a new contact, L list, I initials,
    // T category tree.
    const char* PersonSteps = "CDLI";
    const char* CompanySteps = "CDLI";
    // The persons' steps instead when the source's own box is ticked (the
    // source filed its contacts into categories of its own).
    const char* PersonStepsWithOption = nullptr;
    bool OnlyWhenAdded = false;         // the steps follow only when contacts were added
    bool CategoryEditorsFirst = false;  // the category editors before all steps (companies first)
    const char* MappingFilter = "";     // a mapping file is chosen on the tab ("Title|*.xml")
    // Replaces the file import (the CSV tab opens its own window).
    std::function<void(TFmImportFacade&)> Run{};
    // Adds the tab's own buttons below its label.
    std::function<void(TFmImportFacade&, QWidget* Page)> BuildPage{};
};

// The sources in the order of their tabs.
const QList<TImportSource>& ImportSources();

// The step that resets the editor of a kind after an import or its undo: an
// open editor of that kind shows a new contact; none is opened.
void ResetOpenEditor(IFormFactory& Factory, bool IsCompany);

// The line the Windows contacts box holds until files are dropped on it.
inline constexpr const char* kVistaDropLine = "Drag selected Windows Vista Contact files to this box and then import";

class TFmImportFacade : public QWidget {
    Q_OBJECT
public:
    explicit TFmImportFacade(QWidget* parent = nullptr);
    ~TFmImportFacade() override;

    void SetFormFactory(IFormFactory* Factory) { FormFactory_ = Factory; }
    IFormFactory* FormFactory() const { return FormFactory_; }
    void SetWorkingDir(const QString& Folder);
    const QString& WorkingDir() const { return WorkingDir_; }
    // The book's contact sink the sources write to, handed over by the creator.
    void SetContactSink(IContactSink* Sink) { Sink_ = Sink; }
    // The book's category trees, for the categories of Eudora books.
    void SetCategoryTree(ICategoryTree* Tree) { CategoryTree_ = Tree; }
    // The CSV tab's template buttons (the main window's template commands).
    void SetCsvTemplateCommands(std::function<void()> Add, std::function<void()> Edit);
    // The multi-file open dialog (QFileDialog unless set).
    void SetOpenFileNames(std::function<QStringList(const QString& Filter)> Ask) { OpenFileNames_ = std::move(Ask); }
    QStringList OpenFileNames(const QString& Filter, const QString& Title);
    // The folder the Eudora books are looked for first: the folder of the
    // registry's "DLLPath" under \Software\Qualcomm\Eudora\LaunchManager;
    // empty when there is none.
    static QString GetEudoraFolder();
    // The files dropped on the Windows contacts box: they replace its lines.
    void VistaFilesDropped(const QStringList& Files);

    // The XML tab's import of FileName; nothing happens for an empty name.
    void ImportXmlFile(const QString& FileName);
    // The index of the source's tab, -1 when there is none.
    int SourceIndex(const QString& Tab) const;
    const TImportSource& ActiveSource() const;
    bool CreateCategories() const;

    // Runs the active tab's import; shows its help page.
    void BnImportClick();
    void BnHelpClick();
    void AddCsvTemplate();
    void EditCsvTemplate();
    // The mapping file of the active tab (tabs with a mapping file).
    void ChooseMappingFile();

    QTabWidget* PageControl1 = nullptr;
    QCheckBox* ChkCreateCategories = nullptr;
    QPushButton* BnImport = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BnHelp = nullptr;
    QPlainTextEdit* EdVista = nullptr;

private:
    // Imports the files through the source; false when it raised (shown).
    bool ImportFiles(const TImportSource& Source, const QStringList& Files, TImportOutcome& Outcome);
    // False when the source's template cannot be read (shown).
    bool TemplateReadable(const TImportSource& Source);
    void RunAfterImport(const TImportSource& Source, const TImportOutcome& Outcome);
    void RunSteps(const char* Steps, bool IsCompany, const QStringList& Ids);
    void EditCategories(bool IsCompany);
    QCheckBox* OptionBox(int Index) const;
    QLabel* MappingLabel(int Index) const;

    IFormFactory* FormFactory_ = nullptr;
    IContactSink* Sink_ = nullptr;
    ICategoryTree* CategoryTree_ = nullptr;
    QString WorkingDir_;
    std::function<void()> AddCsvTemplate_, EditCsvTemplate_;
    std::function<QStringList(const QString&)> OpenFileNames_;
};

// The form factory's import operations and the registration of the import
// windows: the import dialog, the same-name question, the CSV import window.
#include "app/ComFormFactory.h"
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "import/FormImportOptions.h"
#include "main/FormProgress.h"
#include "app/FormRegistry.h"
#include "base/Prompter.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"

#include <QApplication>
#include <QPointer>

void RegisterImportForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmImportFacade>();
    Factory.RegisterForm<TFmImportOptions>();
    Factory.RegisterForm<TFmCSV>();
}

// The data module comes first: without one no window is requested, and the caller gets nullptr
// after NotAvailable. ShowChildForm runs before the setters, so the dialog is configured once it
// already exists as a child form.
TFmImportFacade* TFormFactory::ShowImport() {
    IDataModule* dm = DataModuleFor(QStringLiteral("TFmImportFacade"), "ShowImport");
    IContactSink* sink = dm ? Offered(dm->ContactImport(), "ShowImport") : nullptr;
    auto* dialog = dm ? ShowChildForm<TFmImportFacade>() : nullptr;
    // A null dialog also covers a null dm, which is why dm is used unchecked further down.
    if (!dialog) {
        NotAvailable("ShowImport");
        return nullptr;
    }
    dialog->SetFormFactory(this);
    dialog->SetContactSink(sink);
    dialog->SetCategoryTree(dm->CategoryTrees());
    dialog->SetWorkingDir(StationSettings ? StationSettings->WorkingDir : QString());
    return dialog;
}

// Without the question, an import stops rather than guess.
int TFormFactory::ShowImportOptions() {
    // The guarded pointer turns null if the dialog is destroyed while Execute runs; the delete
    // below then does nothing. The answer is stored before the dialog goes.
    QPointer<TFmImportOptions> dialog = CreateDialog<TFmImportOptions>();
    if (!dialog) {
        NotAvailable("ShowImportOptions");
        return mrCancel;
    }
    const int answer = dialog->Execute();
    delete dialog.data();
    return answer;
}

// The caller owns the returned progress. Its window belongs to the top-level window around the
// child area, or to the active window, possibly none, when there is no child area.
std::unique_ptr<IImportProgress> TFormFactory::ImportProgress(int Total) {
    QMdiArea* area = ChildArea();
    return std::make_unique<TImportProgressWindow>(Total, area ? area->window() : QApplication::activeWindow(),
                                                   ImportProgressDelay_);
}

void TFormFactory::ShowCsvImport(bool CreateCategories) {
    IDataModule* dm = DataModuleFor(QStringLiteral("TFmCSV"), "ShowCsvImport");
    IContactSink* sink = dm ? Offered(dm->ContactImport(), "ShowCsvImport") : nullptr;
    auto* window = dm ? ShowChildForm<TFmCSV>() : nullptr;
    if (!window) return NotAvailable("ShowCsvImport");
    window->SetFormFactory(this);
    window->SetContactSink(sink);
    window->SetCreateCategories(CreateCategories);
}

void TFormFactory::ShowCsvImportWithTemplate(const QString& Caption, const QString& TemplateFile,
                                             bool CreateCategories) {
    // ShowCsvImport returns nothing, so the window is looked up afterwards. If it could not be
    // opened, the lookup is what keeps the template from being applied to a missing window.
    ShowCsvImport(CreateCategories);
    if (auto* window = FindForm<TFmCSV>()) window->ShowWithTemplate(Caption, TemplateFile);
}

/*
 * Tells the form factory which window classes the program has, in groups that partly contain one
 * another. RegisterProgramForms is the outermost: it runs the list, editor, quick view and sync
 * groups, and the list and editor groups pull in the smaller ones. Registration passes only the
 * class as a template argument, and no window is built in these functions. The quick view group
 * also hands the factory an object that finds the current address book through a callback.
 */
#include "app/FormRegistry.h"

#include "app/ComFormFactory.h"
#include "EditorDialogs.h"
#include "import/FormBasicMapping.h"
#include "categories/FormCategoryNav.h"
#include "FormCompany.h"
#include "categories/FormDefineCategories.h"
#include "options/FormEmailLauncher.h"
#include "export/FormExportXml.h"
#include "FormGetSections.h"
#include "lists/FormInitial.h"
#include "FormLabels.h"
#include "main/FormLayoutProfile.h"
#include "lists/FormNav.h"
#include "options/FormOptions.h"
#include "options/FormBatchProcessing.h"
#include "FormPeople.h"
#include "FormPredefined.h"
#include "quickview/FormQuickView.h"
#include "search/FormQuickSearch.h"
#include "search/FormBirthday.h"
#include "search/FormPeriod.h"
#include "search/FormSearchContacts.h"
#include "import/FormSync.h"
#include "categories/FormTree.h"
#include "app/QuickViewForms.h"
#include "data/DmG.h"

// Brings the options and import groups with it, so a caller that also calls those two registers
// their classes twice.
void RegisterEditorForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmPeople>();
    Factory.RegisterForm<TFmCompany>();
    Factory.RegisterForm<TFmPredefined>();
    Factory.RegisterForm<TFmPredefinedFields>();
    Factory.RegisterForm<TFmPredefinedField>();
    Factory.RegisterForm<TFmLabels>();
    Factory.RegisterForm<TFmGetSections>();
    Factory.RegisterForm<TFmBasicMapping>();
    Factory.RegisterForm<TFmRelationship>();
    Factory.RegisterForm<TFmImage>();
    Factory.RegisterForm<TFmWideMemo>();
    Factory.RegisterForm<TFmPhoneNumber>();
    Factory.RegisterForm<TFmOneLineAddress>();
    Factory.RegisterForm<TFmChooseMailing>();
    Factory.RegisterForm<TFmExportXml>();
    RegisterOptionsForms(Factory);
    RegisterImportForms(Factory);
}

void RegisterListForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmNav>();
    Factory.RegisterForm<TFmNavCompany>();
    Factory.RegisterForm<TFmInitial>();
    Factory.RegisterForm<TFmInitialCompany>();
    RegisterCategoryForms(Factory);
    RegisterSearchForms(Factory);
    Factory.RegisterForm<TFmEmailLauncher>();
}

void RegisterCategoryForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmTree>();
    Factory.RegisterForm<TFmCategoryNavPeople>();
    Factory.RegisterForm<TFmCategoryNavCompany>();
    Factory.RegisterForm<TFmDefineCategories>();
}

void RegisterQuickViewForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmQuickView>();
    Factory.RegisterForm<TFmLayoutProfile>();
    // The quick views read the book of the factory's data module (none while
    // no module was handed over); the factory owns them, so it outlives them.
    Factory.SetQuickViewForms(std::make_unique<TQuickViewForms>([&Factory]() -> std::unique_ptr<TContactXmlSource> {
        // Asked anew on each call instead of being captured once, so the quick views follow
        // whichever data module the factory holds at that moment. Without one the source is null.
        TGDm* dm = Factory.CurrentDataModule();
        return dm ? NewCurrentBookSource(*dm) : nullptr;
    }));
}

void RegisterSearchForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmSearchContacts>();
    Factory.RegisterForm<TFmQuickSearch>();
    Factory.RegisterForm<TFmBirthday>();
    Factory.RegisterForm<TFmPeriod>();
}

void RegisterOptionsForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmOptions>();
    Factory.RegisterForm<TFmBatchProcessing>();
}
void RegisterSyncForms(TFormFactory& Factory) { Factory.RegisterForm<TFmSync>(); }

// Four calls cover the nested groups too: categories and search come with the lists, options and
// import with the editors. Adding a direct call for one of those here would repeat it.
void RegisterProgramForms(TFormFactory& Factory) {
    RegisterListForms(Factory);
    RegisterEditorForms(Factory);
    RegisterQuickViewForms(Factory);
    RegisterSyncForms(Factory);
}

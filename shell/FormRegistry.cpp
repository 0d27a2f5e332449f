/*
 * Fills the form factory with the window classes it can create, grouped so that a caller can add
 * one area of the program at a time. RegisterEditorForms and RegisterListForms are the wide
 * groups: they also call the smaller groups for options, import, categories and search.
 * Registering creates no window here; it hands the factory the class as a template argument.
 * Commands for a window stay disabled until its class has been registered, so a class left out of
 * its group shows up as a disabled command.
 */
#include "FormRegistry.h"

#include "ComFormFactory.h"
#include "EditorDialogs.h"
#include "FormBasicMapping.h"
#include "FormCategoryNav.h"
#include "FormCompany.h"
#include "FormDefineCategories.h"
#include "FormEmailLauncher.h"
#include "FormExportXml.h"
#include "FormGetSections.h"
#include "FormInitial.h"
#include "FormLabels.h"
#include "FormLayoutProfile.h"
#include "FormNav.h"
#include "FormOptions.h"
#include "FormBatchProcessing.h"
#include "FormPeople.h"
#include "FormPredefined.h"
#include "FormQuickView.h"
#include "FormQuickSearch.h"
#include "FormBirthday.h"
#include "FormPeriod.h"
#include "FormSearchContacts.h"
#include "FormSync.h"
#include "FormTree.h"
#include "QuickViewForms.h"
#include "data/DmG.h"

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

// Besides two ordinary windows, this gives the factory the object that serves the quick views. The
// lambda looks at GDm each time it is called, not at registration, so this may run before the data
// module exists; while GDm is null it yields a null source.
void RegisterQuickViewForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmQuickView>();
    Factory.RegisterForm<TFmLayoutProfile>();
    // The quick views read the current edition's book.
    Factory.SetQuickViewForms(std::make_unique<TQuickViewForms>(
        []() -> std::unique_ptr<TContactXmlSource> { return GDm ? NewCurrentBookSource(*GDm) : nullptr; }));
}

void RegisterSearchForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmSearchContacts>();
    Factory.RegisterForm<TFmQuickSearch>();
    Factory.RegisterForm<TFmBirthday>();
    Factory.RegisterForm<TFmPeriod>();
}

// Reached through RegisterEditorForms, so a start-up that calls that one has these two windows as
// well.
void RegisterOptionsForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmOptions>();
    Factory.RegisterForm<TFmBatchProcessing>();
}
void RegisterSyncForms(TFormFactory& Factory) { Factory.RegisterForm<TFmSync>(); }

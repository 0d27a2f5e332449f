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
#include "FormPeople.h"
#include "FormPredefined.h"
#include "FormQuickView.h"
#include "FormTree.h"
#include "QuickViewForms.h"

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
}

void RegisterListForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmNav>();
    Factory.RegisterForm<TFmNavCompany>();
    Factory.RegisterForm<TFmInitial>();
    Factory.RegisterForm<TFmInitialCompany>();
    RegisterCategoryForms(Factory);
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
    Factory.SetQuickViewForms(std::make_unique<TQuickViewForms>());
}

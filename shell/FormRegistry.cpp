#include "FormRegistry.h"

#include "ComFormFactory.h"
#include "FormCategoryNav.h"
#include "FormCompany.h"
#include "FormDefineCategories.h"
#include "FormInitial.h"
#include "FormNav.h"
#include "FormPeople.h"
#include "FormTree.h"

void RegisterEditorForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmPeople>();
    Factory.RegisterForm<TFmCompany>();
}

void RegisterListForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmNav>();
    Factory.RegisterForm<TFmNavCompany>();
    Factory.RegisterForm<TFmInitial>();
    Factory.RegisterForm<TFmInitialCompany>();
    RegisterCategoryForms(Factory);
}

void RegisterCategoryForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmTree>();
    Factory.RegisterForm<TFmCategoryNavPeople>();
    Factory.RegisterForm<TFmCategoryNavCompany>();
    Factory.RegisterForm<TFmDefineCategories>();
}

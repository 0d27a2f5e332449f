#include "FormRegistry.h"

#include "ComFormFactory.h"
#include "FormCompany.h"
#include "FormInitial.h"
#include "FormLayoutProfile.h"
#include "FormNav.h"
#include "FormPeople.h"
#include "FormQuickView.h"
#include "QuickViewForms.h"

void RegisterEditorForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmPeople>();
    Factory.RegisterForm<TFmCompany>();
}

void RegisterListForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmNav>();
    Factory.RegisterForm<TFmNavCompany>();
    Factory.RegisterForm<TFmInitial>();
    Factory.RegisterForm<TFmInitialCompany>();
}

void RegisterQuickViewForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmQuickView>();
    Factory.RegisterForm<TFmLayoutProfile>();
    Factory.SetQuickViewForms(std::make_unique<TQuickViewForms>());
}

#include "FormRegistry.h"

#include "ComFormFactory.h"
#include "FormCompany.h"
#include "FormInitial.h"
#include "FormNav.h"
#include "FormPeople.h"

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

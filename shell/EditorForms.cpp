/*
 * Registers the person and company editors, which ShowPerson and ShowCompany need.
 */
#include "EditorForms.h"

#include "ComFormFactory.h"
#include "FormCompany.h"
#include "FormPeople.h"

void RegisterEditorForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmPeople>();
    Factory.RegisterForm<TFmCompany>();
}

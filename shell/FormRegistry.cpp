#include "FormRegistry.h"

#include "ComFormFactory.h"
#include "EditorDialogs.h"
#include "FormExportXml.h"
#include "FormCompany.h"
#include "FormInitial.h"
#include "FormNav.h"
#include "FormPeople.h"

void RegisterEditorForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmPeople>();
    Factory.RegisterForm<TFmCompany>();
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
}

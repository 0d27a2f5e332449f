#pragma once
// Joins the program's windows to the form factory, one group at a time; the
// start-up calls each once. A new window's step adds its class here.
//   RegisterListForms(factory);  RegisterEditorForms(factory);  factory.ShowPerson(-1);

class TFormFactory;

// The two contact editors and their dialogs (relationship, photos, notes,
// phone number, one-line address, mailing address, XML export options), the
// windows of the predefined data and the template dialogs.
void RegisterEditorForms(TFormFactory& Factory);
// The people and companies lists and their two initials windows, and the
// e-mail launcher window their commands fill.
void RegisterListForms(TFormFactory& Factory);
// The category editor, the two category panels and the assignment dialog
// (RegisterListForms joins them too: the lists assign categories).
void RegisterCategoryForms(TFormFactory& Factory);
// The quick view, its style sheets and floating views, and the layout-name dialog.
void RegisterQuickViewForms(TFormFactory& Factory);

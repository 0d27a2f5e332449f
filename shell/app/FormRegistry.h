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
// The contact search window and the quick search (RegisterListForms joins them too).
void RegisterSearchForms(TFormFactory& Factory);
// The options dialog and the batch processing window (RegisterEditorForms joins them too).
void RegisterOptionsForms(TFormFactory& Factory);
// The import dialog, the same-name question and the CSV import window
// (RegisterEditorForms joins them too: they use its template dialogs).
void RegisterImportForms(TFormFactory& Factory);
// The change-log test window.
void RegisterSyncForms(TFormFactory& Factory);
// Every group above: the windows of the program as the start-up joins them.
void RegisterProgramForms(TFormFactory& Factory);

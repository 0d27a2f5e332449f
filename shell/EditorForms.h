#pragma once
// Joins the contact editors to the form factory; the start-up calls it once.
//   RegisterEditorForms(factory);  factory.ShowPerson(-1);

class TFormFactory;

void RegisterEditorForms(TFormFactory& Factory);

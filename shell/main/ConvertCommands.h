#pragma once
// The main window's commands on contacts and windows: converting the
// selected people into companies and back, the own card (Define Myself),
// finding the person or organisation a field names, F9 for the main action
// button of an editor, and the photo viewer.
//
//   auto* commands = new TConvertCommands(main);   // owned by the main window
//   commands->SetDataModule(&dm.Batch(), &dm.Lookups());

#include <QObject>

class IContactConversion;
class QWidget;
class IContactLookups;
class IMainWindow;

class TConvertCommands : public QObject {
    Q_OBJECT
public:
    explicit TConvertCommands(IMainWindow& Main);

    // The conversion and the look-ups by name; unset, the commands do nothing.
    void SetDataModule(IContactConversion* Conversion, IContactLookups* Lookups) {
        this->Conversion = Conversion;
        this->Lookups = Lookups;
    }

    // A_ConvertToCompany (the people list active) and A_ConvertToPeople (the
    // companies list): one transaction for the whole selection. An editor of
    // the old kind that shows a converted contact closes (left first, its
    // changes saved); one contact converted opens in the editor of its new
    // kind, several open no editor.
    void ConvertExecute(bool ToCompany);
    void DefineMyselfExecute();
    // A_FindName and A_FindCName: the editor of the contact whose full name is
    // the current field's value.
    void FindNameExecute(bool Company);
    // A_DummyAction (F9): the main action button of an active contact editor.
    void DummyActionExecute();

private:
    QWidget* ActiveChild() const;

    IMainWindow& Main;
    IContactConversion* Conversion = nullptr;
    IContactLookups* Lookups = nullptr;
};

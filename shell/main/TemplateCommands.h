#pragma once
// The main window's commands for the predefined data (sections, fields,
// label groups) and for the template files: new and edit CSV import
// template, export template and custom print template. The main window
// creates one and calls UpdateStates with its own.
//
//   auto* commands = new TTemplateCommands(main);   // connects the actions
//   commands->NewTemplate(TTemplateKind::Export);   // as A_ExportTemplate does

#include <QObject>
#include <QString>

class IMainWindow;
class TXmlDocument;

enum class TTemplateKind { CsvImport, Export, CustomPrint };

// The root element of a template of the kind.
QString TemplateRootName(TTemplateKind Kind);
// A new template document: declaration 1.0, the kind's root, and the six
// basic elements FullName, GivenName, MidName, SurName, Title, Notes.
TXmlDocument NewTemplateDocument(TTemplateKind Kind);

class TTemplateCommands : public QObject {
    Q_OBJECT
public:
    explicit TTemplateCommands(IMainWindow* Main);

    // Enables the commands whose windows the main window's factory can make.
    void UpdateStates();
    // The commands; each ends without writing when a dialog is cancelled.
    void NewTemplate(TTemplateKind Kind);
    void EditTemplate(TTemplateKind Kind);

private:
    // The basic mapping and the sections dialog of the kind; false when one is cancelled.
    bool EditDocument(TTemplateKind Kind, TXmlDocument& Document);
    // Asks for the target and writes the document there.
    void SaveDocument(const TXmlDocument& Document);

    IMainWindow* Main;
};

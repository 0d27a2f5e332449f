#pragma once
// The main window's submenu "Exp&ort Contacts with XSLT Transformation": the
// entry "Browse XSLT File..." and one entry per style sheet listed in the
// working directory's register templates/VelmoraXSLTRegister.xml (root
// VelmoraXSLT; each child of Items carries Title, Hint and File). Choosing an
// entry exports the selected contacts through its style sheet. A missing
// register is copied, with the schema files, from the program's
// Dataset/templates (no file there is replaced), so the entries show from
// the next start on. A register that cannot be read is reported and leaves
// the submenu with the browse entry and the separator; the first show goes on.
//
//   TXsltRegister xslt(main, exports);  xslt.LoadXsltRegister();   // once, from FormShow

#include <QObject>
#include <QStringList>

class TExportCommands;
class IMainWindow;

class TXsltRegister : public QObject {
    Q_OBJECT
public:
    TXsltRegister(IMainWindow& Main, TExportCommands& Exports);

    // Fills the submenu; later calls do nothing.
    void LoadXsltRegister();
    void CopyDefaultTemplates();
    // Exports with the style sheet of entry Index: a File without a folder
    // part lies in the working directory's templates folder.
    void XsltMenuItemExecute(int Index);
    const QStringList& XsltFiles() const { return XsltFiles_; }

private:
    void ReadRegister(const QString& Path);

    IMainWindow& Main;
    TExportCommands& Exports;
    QStringList XsltFiles_;
    bool Loaded = false;
};

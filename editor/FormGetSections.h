#pragma once
// "Field Mapping for Sections": the Sections part of a CSV import, export or
// custom print template, edited with the editor's section frames. One frame
// per template section, one row per field; in mode 0 (CSV import) the row's
// value is the column that feeds the field, in mode 1 (export, custom print)
// only the names count and the value boxes stay closed.
//
//   TFmGetSections dialog;  if (dialog.Execute(1, templateDocument)) templateDocument.SaveToFile(path);
//
// The part of the document read and written (names exact):
//   <Sections><Section Name="..."><Fields><Field Name="..." Value="..."/>...</Fields>
//             <Notes>text</Notes></Section>...</Sections>   (Sections a child of the root)

#include <QDialog>

class QMenu;
class QPushButton;
class QToolButton;
class TFrmSection;
class IDataModule;
class TFrmSections;
class TXmlDocument;
class TXmlNode;

class TFmGetSections : public QDialog {
    Q_OBJECT
public:
    explicit TFmGetSections(QWidget* parent = nullptr);
    // The book whose predefined sections the window offers (given before it is shown).
    void SetDataModule(IDataModule* Data);

    // Loads the sections of Document, shows the window modally and answers
    // true when it was closed with OK; Document has then been rewritten. A
    // missing Sections element is added, also when the user cancels.
    bool Execute(int Mode, TXmlDocument& Document);
    // Fills the frames from the document (done by Execute).
    void LoadSections(TXmlDocument& Document);
    // Rewrites the document's Sections from the frames (done by OK).
    void WriteSections();
    // A new section placed by the focus; none when the name is shown already.
    TFrmSection* AddSection(const QString& Name);
    // The predefined section Name with its field names.
    TFrmSection* AddPredefinedSection(const QString& Name);
    void AddNotesClick();
    // Refills the drop-down of the predefined sections (done when shown).
    void FillPredefinedSections();

    TFrmSections* Sections = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* JvBitBtn1 = nullptr;
    QToolButton* JvSpeedButton1 = nullptr;
    QToolButton* JvSpeedButton2 = nullptr;
    QToolButton* JvSpeedButton3 = nullptr;
    QToolButton* JvSpeedButton4 = nullptr;
    QMenu* PmPredefinedSections = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TXmlDocument* Document = nullptr;
    int Mode = 0;
    IDataModule* Data = nullptr;
};

// The Sections child of the document element, added when it is missing.
TXmlNode TemplateSectionsNode(TXmlDocument& Document);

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
// Saving edits the document in place: what the window does not show (the
// further attributes of a field such as Label or Year, other elements and
// comments) stays as it was, and so do sections and fields left alone.

#include "base/XmlDom.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <utility>

class QMenu;
class QPushButton;
class QToolButton;
class TFrmSection;
class IDataModule;
class TFrmSections;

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
    // The element of the document each section frame and field row shows.
    using TShownNodes = QList<std::pair<QPointer<QObject>, TXmlNode>>;
    // Null for a frame or row added in the window.
    TXmlNode ShownNode(const QObject* Widget) const;
    // The frame's Section element under Parent, brought to what it shows.
    TXmlNode WriteSection(TXmlNode Parent, TFrmSection& Frame, TShownNodes& Written);

    TXmlDocument* Document = nullptr;
    int Mode = 0;
    IDataModule* Data = nullptr;
    TShownNodes Shown;
};

// The Sections child of the document element, added when it is missing.
TXmlNode TemplateSectionsNode(TXmlDocument& Document);

/*
 * Edits the sections, fields and notes of an XML template in a modal dialog and writes them back
 * into the nodes they came from. LoadSections turns the Sections element into frames and rows and
 * records in Shown which node belongs to which widget. OK runs WriteSections, which finds those
 * nodes again, updates them in place and appends nodes for new widgets, so attributes the dialog
 * does not show are kept. Cancel skips the writing. The caller's document is held by pointer only
 * while Execute runs, and it must stay alive that long.
 */
#include "FormGetSections.h"

#include "FrameSection.h"
#include "FrameSections.h"
#include "SectionFocus.h"
#include "base/Messages.h"
#include "base/Trim.h"
#include "base/XmlDom.h"
#include "data/IntfDataModule.h"
#include "settings/PreferenceFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSections = QStringLiteral("Sections");
const QString kSection = QStringLiteral("Section");
const QString kFields = QStringLiteral("Fields");
const QString kField = QStringLiteral("Field");
const QString kNotes = QStringLiteral("Notes");
const QString kName = QStringLiteral("Name");
const QString kValue = QStringLiteral("Value");

QToolButton* FlatButton(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(caption));
    button->setAutoRaise(true);
    // A point size of -1 leaves the size to Qt's default.
    button->setFont(QFont(ShownFontFamily(QStringLiteral("Times New Roman")), -1));
    button->setStyleSheet(QStringLiteral("QToolButton:hover { color: blue; }"));
    button->setFixedWidth(110);
    layout->addWidget(button);
    return button;
}

bool IsBlank(const QString& text) { return TrimLowChars(text).isEmpty(); }

// Makes Wanted, children of Parent, its children of the kind (every element
// for an empty Kind) in that order: the others of the kind go, those already
// in order keep their place and the text around them, the rest move to the end.
void ArrangeChildren(TXmlNode Parent, const QString& Kind, const QVector<TXmlNode>& Wanted) {
    const auto ofKind = [&] { return Kind.isEmpty() ? Parent.Children() : Parent.Children(Kind); };
    for (TXmlNode child : ofKind())
        if (!Wanted.contains(child)) child.Remove();
    const QVector<TXmlNode> present = ofKind();
    qsizetype inPlace = 0;
    while (inPlace < Wanted.size() && inPlace < present.size() && Wanted[inPlace] == present[inPlace]) ++inPlace;
    // With A, B, C present and A, C, B wanted, the count stops at 1, then C and B are appended in
    // turn, which gives A, C, B. When the order already fits, nothing moves.
    for (qsizetype i = inPlace; i < Wanted.size(); ++i) Parent.AppendChild(Wanted[i]);
}
} // namespace

// Gives a usable node or throws: a missing Sections element is appended to the root, so loading a
// template without one adds it too.
TXmlNode TemplateSectionsNode(TXmlDocument& Document) {
    TXmlNode root = Document.DocumentElement();
    if (!root) throw EXmlError(QStringLiteral("The template has no root element."));
    TXmlNode sections = root.FirstChild(kSections);
    return sections ? sections : root.AppendElement(kSections);
}

TFmGetSections::TFmGetSections(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmGetSections"));
    setWindowTitle(QStringLiteral("Field Mapping for Sections"));
    resize(490, 526);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(65);
    auto* panelLayout = new QVBoxLayout(panel2);
    auto* row1 = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(110, 25);
    JvBitBtn1 = new QPushButton(QStringLiteral("Cancel"), panel2);
    JvBitBtn1->setObjectName(QStringLiteral("JvBitBtn1"));
    JvBitBtn1->setFixedSize(110, 25);
    for (QPushButton* b : {Button1, JvBitBtn1}) {
        // Qt makes push buttons in a dialog auto-default, and Enter in a name box would then press
        // one of them and close the dialog.
        b->setAutoDefault(false);
        row1->addWidget(b);
    }
    row1->addStretch(1);
    auto* row2 = new QHBoxLayout;
    JvSpeedButton3 = FlatButton(panel2, row2, "JvSpeedButton3", "Add Section");
    JvSpeedButton1 = FlatButton(panel2, row2, "JvSpeedButton1", "Add Section");
    JvSpeedButton2 = FlatButton(panel2, row2, "JvSpeedButton2", "Add Field");
    JvSpeedButton4 = FlatButton(panel2, row2, "JvSpeedButton4", "Add Notes");
    row2->addStretch(1);
    panelLayout->addLayout(row1);
    panelLayout->addLayout(row2);
    layout->addWidget(panel2);
    PmPredefinedSections = new QMenu(this);
    PmPredefinedSections->setObjectName(QStringLiteral("PmPredefinedSections"));
    JvSpeedButton1->setMenu(PmPredefinedSections);
    JvSpeedButton1->setPopupMode(QToolButton::MenuButtonPopup);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* sectionsLayout = new QVBoxLayout(panel1);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    Sections = new TFrmSections(panel1);
    sectionsLayout->addWidget(Sections);
    layout->addWidget(panel1, 1);

    // Writing comes before accept, while Document is still set: Execute clears it as soon as exec
    // returns.
    connect(Button1, &QPushButton::clicked, this, [this] {
        WriteSections();
        accept();
    });
    connect(JvBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(JvSpeedButton3, &QToolButton::clicked, this, [this] {
        // AddSection gives null when it refuses the name, and then there is no name box to focus.
        if (TFrmSection* section = AddSection(QString())) section->GetNameBox()->setFocus();
    });
    // The button itself adds a field; its menu adds a predefined section.
    connect(JvSpeedButton1, &QToolButton::clicked, this, [this] { AddFieldAtFocus(this); });
    connect(JvSpeedButton2, &QToolButton::clicked, this, [this] { AddFieldAtFocus(this); });
    connect(JvSpeedButton4, &QToolButton::clicked, this, &TFmGetSections::AddNotesClick);
    // Clicks must not take the focus from the section or row they work on.
    for (QToolButton* b : {JvSpeedButton1, JvSpeedButton2, JvSpeedButton3, JvSpeedButton4})
        b->setFocusPolicy(Qt::NoFocus);
}

void TFmGetSections::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and need no new menu.
    if (!event->spontaneous()) FillPredefinedSections();
}

void TFmGetSections::FillPredefinedSections() {
    // Rebuilt from nothing at each opening, so names do not pile up; without a connection the menu
    // stays empty.
    PmPredefinedSections->clear();
    if (!Data || !Data->Connection().Connected()) return;
    for (const QString& name : Data->PredefinedData().PredefinedSectionNames())
        PmPredefinedSections->addAction(name, this, [this, name] { AddPredefinedSection(name); });
}

void TFmGetSections::SetDataModule(IDataModule* Data_) {
    Data = Data_;
    Sections->Predefined = Data ? &Data->PredefinedData() : nullptr;
}

bool TFmGetSections::Execute(int Mode_, TXmlDocument& Document_) {
    // Mode has to be set before loading, because LoadSections reads it to decide whether the
    // frames show names only.
    Mode = Mode_;
    LoadSections(Document_);
    const bool ok = exec() == QDialog::Accepted;
    Document = nullptr;
    Shown.clear();
    return ok;
}

void TFmGetSections::LoadSections(TXmlDocument& Document_) {
    Document = &Document_;
    Shown.clear();
    Sections->ClearSections();
    const TXmlNode sections = TemplateSectionsNode(Document_);
    for (const TXmlNode& node : sections.Children(kSection)) {
        const QString name = node.Attribute(kName);
        // Only the first section of a name gets a frame. A later one is reported and skipped, so
        // it has no entry in Shown, and ArrangeChildren removes its node when OK writes the
        // sections.
        if (Sections->FindSection(name)) {
            ShowMessageDlg(TranslateText(QStringLiteral("This section name exists.")), TMsgDlgType::mtInformation,
                           mbOK);
            continue;
        }
        TFrmSection* frame = Sections->AddSection(name);
        frame->SetNamesOnly(Mode == 1);
        Shown.append({frame, node});
        // Takes child elements of any name, not just Field. WriteSection arranges them with an
        // empty kind to match, so the two must change together.
        if (const TXmlNode fields = node.FirstChild(kFields))
            for (const TXmlNode& field : fields.Children())
                Shown.append({frame->AddField(field.Attribute(kName), field.Attribute(kValue), 0), field});
        frame->ResetFieldPosition();
        if (const TXmlNode notes = node.FirstChild(kNotes)) frame->SetNotes(notes.Text());
    }
}

// Returns null, after a message, when the name is already taken; callers have to test for it.
TFrmSection* TFmGetSections::AddSection(const QString& Name) {
    if (Sections->FindSection(Name)) {
        ShowMessageDlg(TranslateText(QStringLiteral("This section name exists.")), TMsgDlgType::mtInformation, mbOK);
        return nullptr;
    }
    // Where the new frame goes: above a focused section, below the section
    // of a focused row, last for any other focus, first without focus.
    QWidget* focused = QApplication::focusWidget();
    TFrmField* row = FocusedField(this);
    // A focused row decides the section first; only without one is the focused section itself
    // asked for.
    TFrmSection* at = row ? row->Section : FocusedSection(this);
    int target = Sections->SectionCount();
    if (!focused) target = 0;
    else if (at && row) target = Sections->IndexOfSection(at) + 1;
    else if (at) target = Sections->IndexOfSection(at);

    TFrmSection* frame = Sections->LoadSection(Name, true, 0);
    frame->SetNamesOnly(Mode == 1);
    // The new frame starts out last and climbs to its place. With four sections and the focus on
    // the one at index 1, target is 1, the frame starts at index 4 and three moves bring it to 1,
    // pushing the focused section down.
    for (int index = Sections->SectionCount() - 1; index > target; --index) Sections->MoveSectionUp(frame);
    return frame;
}

TFrmSection* TFmGetSections::AddPredefinedSection(const QString& Name) {
    TFrmSection* frame = AddSection(Name);
    if (!frame) return nullptr;
    // Without a data module the section is still added, just with no fields.
    const QStringList names =
        Data ? Data->PredefinedData().PredefinedSectionFieldNames(Name) : QStringList();
    for (const QString& name : names) frame->AddField(name, QString(), 0);
    frame->ResetFieldPosition();
    frame->GetNameBox()->setFocus();
    return frame;
}

void TFmGetSections::AddNotesClick() {
    // With no focus at all the click does nothing; with the focus outside the sections the user is
    // told to select one first.
    if (!QApplication::focusWidget()) return;
    TFrmSection* section = FocusedSection(this);
    if (!section) {
        InformSelectSectionFirst(QStringLiteral("define the notes of current section."));
        return;
    }
    section->EditNotes(QStringLiteral("Notes"))->setFocus();
}

// An empty result means the widget was added in the dialog and has no node yet, which tells
// WriteSection to append one. Entries whose widget pointer has become null are passed over.
TXmlNode TFmGetSections::ShownNode(const QObject* Widget) const {
    for (const auto& [widget, node] : Shown)
        if (widget && widget.data() == Widget) return node;
    return {};
}

void TFmGetSections::WriteSections() {
    if (!Document) return;
    TXmlNode sections = TemplateSectionsNode(*Document);
    QVector<TXmlNode> written;
    // Collected apart from Shown, because WriteSection still looks up the old nodes there until
    // the loop is done.
    TShownNodes shown;
    for (int i = 0; i < Sections->SectionCount(); ++i) {
        TFrmSection* frame = Sections->GetSection(i);
        // A section with a blank name is left out of the list, so ArrangeChildren also removes the
        // node it was loaded from.
        if (!IsBlank(frame->GetSectionName())) written << WriteSection(sections, *frame, shown);
    }
    ArrangeChildren(sections, kSection, written);
    // A second save starts from what this one wrote.
    Shown = shown;
}

TXmlNode TFmGetSections::WriteSection(TXmlNode Parent, TFrmSection& Frame, TShownNodes& Written) {
    TXmlNode section = ShownNode(&Frame);
    if (!section) section = Parent.AppendElement(kSection);
    section.SetAttribute(kName, Frame.GetSectionName());
    Written.append({&Frame, section});
    TXmlNode fields = section.FirstChild(kFields);
    if (!fields) fields = section.AppendElement(kFields);
    QVector<TXmlNode> fieldNodes;
    for (int r = 0; r < Frame.FieldCount(); ++r) {
        TFrmField* row = Frame.GetField(r);
        // As with sections, a row whose name was blanked loses its node in the arranging below.
        if (IsBlank(row->GetFieldName())) continue;
        TXmlNode field = ShownNode(row);
        const bool added = !field;
        if (added) field = fields.AppendElement(kField);
        field.SetAttribute(kName, row->GetFieldName());
        // A field fed by other columns (a date's Year, Month and Day) has no value of its own.
        const QString value = row->GetFieldValue();
        // An existing field without a Value attribute stays without one while its box is empty. A
        // new field gets Value even when empty, and clearing a box that held "Phone" stores an
        // empty Value.
        if (added || field.HasAttribute(kValue) || !value.isEmpty()) field.SetAttribute(kValue, value);
        fieldNodes << field;
        Written.append({row, field});
    }
    // The empty kind covers every child element, so the fields follow the order of the rows
    // whatever their elements are called.
    ArrangeChildren(fields, QString(), fieldNodes);
    const QString notes = Frame.GetNotes();
    TXmlNode notesNode = section.FirstChild(kNotes);
    if (notes.isEmpty()) {
        // Clearing the notes removes their element, but a Notes element that was already empty
        // stays in the template.
        if (notesNode && !notesNode.Text().isEmpty()) notesNode.Remove();
    } else {
        // In mode 1 the element gets the fixed word Notes whatever the user typed; it then records
        // only that the section has notes.
        const QString text = Mode == 1 ? kNotes : notes;
        if (!notesNode) notesNode = section.AppendElement(kNotes);
        // Unchanged notes are not set again, which leaves the content of their node as it was.
        if (notesNode.Text() != text) notesNode.SetText(text);
    }
    return section;
}

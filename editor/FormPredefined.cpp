/*
 * Lets the user maintain predefined sections (a named list of field names) and predefined fields
 * (name, type, action and two flags), all stored through the data module's predefined data. In the
 * sections window one reusable frame holds the section being edited: loading fills it, and storing
 * reads its rows back, writes them and loads the section again. The fields window shows a
 * read-only grid that is reread after an add, edit or delete, and it passes values to and from the
 * field dialog by reference. Both windows reread their lists whenever the program shows them, so
 * the data module has to be set before that.
 */
#include "FormPredefined.h"

#include "FrameSection.h"
#include "FrameSections.h"
#include "IntfEditorForms.h"
#include "SectionFocus.h"
#include "WindowKeys.h"
#include "base/Messages.h"
#include "base/Trim.h"
#include "data/IntfDataModule.h"
#include "db/DatabaseErrors.h"
#include "settings/FieldVocabulary.h"
#include "settings/PreferenceFont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void ShowError(const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtError, mbOK); }

// The whole literal is the lookup key, so a placeholder such as %s has to be filled in after
// translation, as DeleteSectionClick does.
QString Translated(const char* text) { return TranslateText(QString::fromUtf8(text)); }

// The explicit parent owns the button from the start. That matters because the row layouts passed
// in belong to no widget yet when the buttons are added; they are joined to the panel's layout
// later.
QToolButton* ToolButton(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(caption));
    button->setFixedSize(92, 24);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(button);
    return button;
}

// An ampersand in the caption makes the next letter the button's Alt shortcut, so captions in one
// window should use different letters.
QPushButton* Button(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(100, 25);
    layout->addWidget(button);
    return button;
}

} // namespace

// ---- Predefined sections window

TFmPredefined::TFmPredefined(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmPredefined"));
    setWindowTitle(QStringLiteral("Predefined Section"));
    resize(453, 465);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(105);
    // A child widget does not paint its own Window colour unless it fills its background; without
    // this the palette set below would have no visible effect on the panel.
    panel2->setAutoFillBackground(true);
    QPalette p = panel2->palette();
    p.setColor(QPalette::Window, QColor(0xB5, 0xED, 0xBC));   // 12381621 in the windowing system's order
    panel2->setPalette(p);
    auto* panelLayout = new QVBoxLayout(panel2);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    TntToolButton1 = ToolButton(panel2, row1, "TntToolButton1", "Add Field");
    TntToolButton2 = ToolButton(panel2, row1, "TntToolButton2", "Delete Field");
    TntToolButton3 = ToolButton(panel2, row1, "TntToolButton3", "Add Current");
    row1->addStretch(1);
    TntToolButton4 = ToolButton(panel2, row2, "TntToolButton4", "Save Current");
    TntToolButton5 = ToolButton(panel2, row2, "TntToolButton5", "Delete Section");
    row2->addStretch(1);
    auto* row3 = new QHBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("Load existing predefined"), panel2);
    label1->setObjectName(QStringLiteral("Label1"));
    LkSections = new QComboBox(panel2);
    LkSections->setObjectName(QStringLiteral("LkSections"));
    LkSections->setFixedWidth(228);
    LkSections->setToolTip(QStringLiteral("Load existing predefined section"));
    // A size of -1 makes Qt use its default point size, so only the family is chosen here.
    LkSections->setFont(QFont(ShownFontFamily(QStringLiteral("Times New Roman")), -1));
    row3->addWidget(label1);
    row3->addWidget(LkSections);
    row3->addStretch(1);
    panelLayout->addLayout(row1);
    panelLayout->addLayout(row2);
    panelLayout->addLayout(row3);
    layout->addWidget(panel2);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* frameLayout = new QVBoxLayout(panel1);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // This one frame serves the window for its whole life. LoadSection empties and refills it
    // instead of making a new one.
    Frame = new TFrmSection(panel1, false, QString(), EditorSettingsFromPreferences());
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->SetNamesOnly(true);
    frameLayout->addWidget(Frame, 0, Qt::AlignTop);
    frameLayout->addStretch(1);
    layout->addWidget(panel1, 1);

    CloseOnEscape(this);
    connect(TntToolButton1, &QToolButton::clicked, this, &TFmPredefined::AddFieldClick);
    connect(TntToolButton2, &QToolButton::clicked, this, &TFmPredefined::DeleteFieldClick);
    connect(TntToolButton3, &QToolButton::clicked, this, &TFmPredefined::AddCurrentClick);
    connect(TntToolButton4, &QToolButton::clicked, this, &TFmPredefined::SaveCurrentClick);
    connect(TntToolButton5, &QToolButton::clicked, this, &TFmPredefined::DeleteSectionClick);
    // The activated signal comes only from a choice by the user, so filling the list or resetting
    // its index in code loads nothing. It also comes when the same entry is chosen again, which
    // reloads the stored section over unsaved edits.
    connect(LkSections, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) LoadSection(LkSections->itemText(index));
    });
}

// Spontaneous show events come from the windowing system, for example when a minimized window is
// restored. They are skipped so that the list and its selection stay as the user left them.
void TFmPredefined::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FillSectionList();
}

void TFmPredefined::closeEvent(QCloseEvent* event) {
    // Events already queued are handled here, before the base class deals with the close, so their
    // handlers still run with the window open.
    QCoreApplication::processEvents();
    QWidget::closeEvent(event);
}

// Null detaches both the window and its frame from the predefined data. The section list is not
// refilled here; that happens at the next show.
void TFmPredefined::SetDataModule(IDataModule* Data_) {
    Data = Data_;
    Frame->SetPredefined(Data ? &Data->PredefinedData() : nullptr);
}

// Ends with no entry chosen, even when the frame still shows a section, so the combo box is a way
// to load a section and not a sign of which one is loaded. Without a data module the list keeps
// its old entries.
void TFmPredefined::FillSectionList() {
    if (!Data) return;
    QStringList names = Data->PredefinedData().PredefinedSectionNames();
    names.sort(Qt::CaseInsensitive);
    QSignalBlocker quiet(LkSections);
    LkSections->clear();
    LkSections->addItems(names);
    LkSections->setCurrentIndex(-1);
}

// Sets the shown name and OldName to the same text. Later typing in the name box changes only the
// shown name, and OldName goes on identifying the stored section for saving and deleting. Without
// a data module the result is a named section with no rows.
void TFmPredefined::LoadSection(const QString& Name) {
    Frame->ClearFields();
    Frame->SetSectionName(Name);
    Frame->SetOldName(Name);
    if (Data)
        for (const QString& field : Data->PredefinedData().PredefinedSectionFieldNames(Name))
            Frame->AddField(field, QString(), -1);
    Frame->ResetFieldPosition();
    Frame->SetIsNew(false);
}

void TFmPredefined::AddFieldClick() { AddFieldAtFocus(this); }

// The row to delete is the one holding the focus. A QToolButton by default takes focus by Tab and
// not by a click, so clicking the button leaves the focus in the row.
void TFmPredefined::DeleteFieldClick() {
    if (TFrmField* row = FocusedField(this))
        Frame->RemoveField(row);
    else
        ShowMessageDlg(Translated("Please select a section field first in order to delete."),
                       TMsgDlgType::mtInformation, mbOK);
}

// Shared by the two save buttons. Replace true rewrites the section known as OldName; false
// inserts the rows as a further section under the shown name. A failure returns early and leaves
// the typed rows in the frame, so the user can correct them and try again.
void TFmPredefined::StoreFrame(bool Replace) {
    const QString name = Frame->GetSectionName();
    // Order numbers are the row positions, blank rows included.
    QList<TPredefinedSectionField> fields;
    // A blank row is left out, but its position is still counted: rows "Phone", blank, "Email"
    // give Phone order 0 and Email order 2. The trimmed text serves only for the blank test; the
    // label is stored as typed.
    for (int i = 0; i < Frame->FieldCount(); ++i) {
        const QString label = Frame->GetField(i)->GetFieldName();
        if (!TrimLowChars(label).isEmpty()) fields.append({label, i});
    }
    try {
        IPredefinedData& predefined = Data->PredefinedData();
        if (Replace) {
            // Both names are passed because the user may have retitled the section: OldName says
            // which one to replace, name says what it is called afterwards.
            predefined.ReplacePredefinedSection(Frame->OldName, name, fields);
        } else {
            // One transaction covers all the rows. If the third of five inserts throws, Commit is
            // never reached, so the first two are not committed as half a section.
            TTransactionGuard guard(Data->Connection());
            for (const auto& field : fields) predefined.InsertPredefinedSectionField(name, field.FieldName, field.OrderNo);
            guard.Commit();
        }
    } catch (const Exception& e) {
        Frame->SetIsNew(false);
        // A unique key clash can come from the section name or from the same field name in two
        // rows, and the error does not tell them apart here, so the message names both.
        if (ErrorIsUniqueKey(e))
            ShowError(Translated("The section name exists or one of the field names is duplicated. Please check."));
        else
            ShowError(ExceptionReport(e) + Translated("~~ This record is not saved."));
        return;
    }
    // Only what was committed is announced as saved.
    FillSectionList();
    // Loading again moves OldName to the name just stored, so that the next Save Current or Delete
    // Section addresses the renamed section. It also drops the blank rows, which were not stored.
    LoadSection(name);
    ShowMessageDlg(Translated("Predefined section is saved."), TMsgDlgType::mtInformation, mbOK);
}

void TFmPredefined::AddCurrentClick() { StoreFrame(false); }

void TFmPredefined::SaveCurrentClick() { StoreFrame(true); }

// Question and deletion both use OldName, not the text in the name box. With "Work" loaded and
// retitled "Office" but not saved, it is "Work" that is asked about and deleted. The frame is
// emptied only after the deletion went through; on an error it stays as it was.
void TFmPredefined::DeleteSectionClick() {
    const QString question = Translated("Do you want to delete predefined section %s ?");
    if (ShowMessageDlg(QString(question).replace(QStringLiteral("%s"), Frame->OldName), TMsgDlgType::mtConfirmation,
                       mbYes | mbNo) != mrYes)
        return;
    try {
        Data->PredefinedData().DeletePredefinedSection(Frame->OldName);
    } catch (const Exception& e) {
        ShowError(ExceptionReport(e));
        return;
    }
    Frame->SetSectionName(QString());
    Frame->ClearFields();
    FillSectionList();
}

// ---- Predefined fields window

namespace {
// The order must match the header labels, the column widths and the order in which RefreshGrid
// builds each row's items.
enum TFieldColumn { ColName, ColType, ColAction };
// The two flags have no column of their own. They travel as extra data on the name item, where
// RefreshGrid writes them and EditClick reads them, so the two roles must stay different from each
// other.
constexpr int kAutoCompleteRole = Qt::UserRole + 1;
constexpr int kMultiLineRole = Qt::UserRole + 2;
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

// The failure of a change of the predefined fields, as the window reports it.
void ReportFieldFailure(const Exception& e, bool uniqueMeansName) {
    // Adding and editing pass true, since they write a name that may already exist. Deleting
    // passes false, so a key error there is reported in full and not as a name clash.
    if (uniqueMeansName && ErrorIsUniqueKey(e))
        ShowError(Translated("The field name exists. Please check."));
    else
        ShowError(ExceptionReport(e));
}
} // namespace

TFmPredefinedFields::TFmPredefinedFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmPredefinedFields"));
    setWindowTitle(QStringLiteral("Predefined Fields"));
    resize(445, 361);
    auto* layout = new QVBoxLayout(this);
    GridList = new QTableView(this);
    GridList->setObjectName(QStringLiteral("GridList"));
    Model = new QStandardItemModel(0, 3, GridList);
    Model->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Type"), QStringLiteral("Action")});
    GridList->setModel(Model);
    GridList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place; a double click therefore opens the dialog through
    // EditClick, and changes reach the grid only by way of the database.
    GridList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridList->verticalHeader()->setDefaultSectionSize(19);
    GridList->verticalHeader()->hide();
    GridList->setColumnWidth(ColName, 187);
    GridList->setColumnWidth(ColType, 100);
    GridList->setColumnWidth(ColAction, 98);
    QPalette p = GridList->palette();
    p.setColor(QPalette::Base, QColor(0xF0, 0xFB, 0xFF));   // 16776176
    GridList->setPalette(p);
    GridList->setFont(QFont(ShownFontFamily(QStringLiteral("Times New Roman")), -1));
    layout->addWidget(GridList, 1);
    auto* buttons = new QHBoxLayout;
    BnAdd = Button(this, buttons, "BnAdd", "&Add");
    BnEdit = Button(this, buttons, "BnEdit", "&Edit");
    BnDelete = Button(this, buttons, "BnDelete", "&Delete");
    BnClose = Button(this, buttons, "BnClose", "&Close");
    layout->addLayout(buttons);
    connect(BnAdd, &QPushButton::clicked, this, &TFmPredefinedFields::AddClick);
    connect(BnEdit, &QPushButton::clicked, this, &TFmPredefinedFields::EditClick);
    connect(BnDelete, &QPushButton::clicked, this, &TFmPredefinedFields::DeleteClick);
    connect(BnClose, &QPushButton::clicked, this, &QWidget::close);
    CloseOnEscape(this, BnClose);
    connect(GridList, &QTableView::doubleClicked, this, &TFmPredefinedFields::EditClick);
}

void TFmPredefinedFields::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) RefreshGrid();
}

void TFmPredefinedFields::closeEvent(QCloseEvent* event) {
    // The editors see the changed fields at once.
    if (Data && Data->Connection().Connected()) {
        // This window asks for these reloads once, on closing, and not after each change, when
        // only the grid is refreshed. With the connection closed there is nothing to read from, so
        // both are skipped.
        Data->PredefinedData().LoadPredefinedFieldNames();
        Data->PredefinedData().ReloadValidateRules();
    }
    QWidget::closeEvent(event);
}

// Keeps the selection by field name, because row numbers may shift when rows are added or removed.
// The name is copied before the rows are removed, as that destroys the items. A field that was
// deleted or renamed is no longer found, and then no row is selected. Without a data module the
// grid ends up empty.
void TFmPredefinedFields::RefreshGrid() {
    const QString current =
        GridList->currentIndex().isValid() ? Model->item(GridList->currentIndex().row(), ColName)->text() : QString();
    Model->removeRows(0, Model->rowCount());
    if (!Data) return;
    for (const TPredefinedField& field : Data->PredefinedData().ReadPredefinedFields()) {
        QList<QStandardItem*> items{new QStandardItem(field.Name), new QStandardItem(field.Type),
                                    new QStandardItem(field.Action)};
        const bool autoComplete = field.AutoComplete;
        items[ColName]->setData(autoComplete, kAutoCompleteRole);
        items[ColName]->setData(field.MultiLine, kMultiLineRole);
        // Every item of the row is coloured, so auto-completed fields stand out across all three
        // columns.
        if (autoComplete)
            for (QStandardItem* item : items) item->setBackground(kMoneyGreen);
        Model->appendRow(items);
    }
    const int row = RowOf(current);
    if (row >= 0) GridList->setCurrentIndex(Model->index(row, ColName));
}

// Compares exactly, including upper and lower case, and gives the first match, or -1 when there is
// none.
int TFmPredefinedFields::RowOf(const QString& FieldName) const {
    for (int row = 0; row < Model->rowCount(); ++row)
        if (Model->item(row, ColName)->text() == FieldName) return row;
    return -1;
}

// The dialog gets empty values and fills them in; when it answers false, nothing is written and
// the grid is left alone.
void TFmPredefinedFields::AddClick() {
    QString name, type, action;
    bool autoComplete = false, multiLine = false;
    if (!FormFactory || !FormFactory->EditPredefinedField(name, type, action, autoComplete, multiLine)) return;
    try {
        TTransactionGuard guard(Data->Connection());
        Data->PredefinedData().InsertPredefinedField(name, type, action, autoComplete, multiLine);
        guard.Commit();
    } catch (const Exception& e) {
        ReportFieldFailure(e, true);
    }
    // Runs after a failure as well, so the grid shows what is stored and not what was attempted.
    RefreshGrid();
}

// Serves both the Edit button and a double click in the grid. All values come from the current
// row, whichever of its cells is current.
void TFmPredefinedFields::EditClick() {
    const QModelIndex current = GridList->currentIndex();
    if (!current.isValid() || !FormFactory) return;
    const QStandardItem* nameItem = Model->item(current.row(), ColName);
    // Kept apart from name, which the dialog may overwrite. The update needs both: the old name to
    // find the record and the new one to store.
    const QString oldName = nameItem->text();
    QString name = oldName;
    QString type = Model->item(current.row(), ColType)->text();
    QString action = Model->item(current.row(), ColAction)->text();
    bool autoComplete = nameItem->data(kAutoCompleteRole).toBool();
    bool multiLine = nameItem->data(kMultiLineRole).toBool();
    if (!FormFactory->EditPredefinedField(name, type, action, autoComplete, multiLine)) return;
    try {
        TTransactionGuard guard(Data->Connection());
        Data->PredefinedData().UpdatePredefinedField(oldName, name, type, action, autoComplete, multiLine);
        guard.Commit();
    } catch (const Exception& e) {
        ReportFieldFailure(e, true);
    }
    RefreshGrid();
}

void TFmPredefinedFields::DeleteClick() {
    const QModelIndex current = GridList->currentIndex();
    if (!current.isValid()) return;
    if (ShowMessageDlg(Translated("Do you want to delete this predefined field?"), TMsgDlgType::mtConfirmation,
                       mbYes | mbNo) != mrYes)
        return;
    try {
        TTransactionGuard guard(Data->Connection());
        // The name column supplies the key even when the current cell is in another column.
        Data->PredefinedData().DeletePredefinedField(Model->item(current.row(), ColName)->text());
        guard.Commit();
    } catch (const Exception& e) {
        ReportFieldFailure(e, false);
    }
    RefreshGrid();
}

// ---- Predefined field dialog

void TFmPredefinedField::SetDataModule(IDataModule* Data) {
    // The data module is only asked here and not kept. A hidden box still takes part in Execute:
    // its flag is set from the caller's value and handed back, and ticking the visible box can
    // still clear it.
    const TPredefinedCapabilities kept = Data ? Data->PredefinedData().Capabilities() : TPredefinedCapabilities{};
    ChkAutoComplete->setVisible(kept.AutoComplete);
    chkMultiLine->setVisible(kept.MultiLine);
}

TFmPredefinedField::TFmPredefinedField(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmPredefinedField"));
    setWindowTitle(QStringLiteral("Predefined Field"));
    resize(500, 143);
    setFont(QFont(ShownFontFamily(QStringLiteral("Times New Roman")), -1));
    auto* layout = new QGridLayout(this);
    // Puts each caption in grid row 0, above the input that is added to row 1 of the same column.
    auto label = [this, layout](const char* name, const char* caption, int column) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l, 0, column);
    };
    label("Label1", "Field Name", 0);
    label("Label2", "Type", 1);
    label("Label3", "Action", 2);
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setMinimumWidth(173);
    EdType = new QComboBox(this);
    EdType->setObjectName(QStringLiteral("EdType"));
    EdType->setMaxVisibleItems(10);
    QStringList types = FieldTypeNames();
    types.sort();
    EdType->addItems(types);
    EdAction = new QComboBox(this);
    EdAction->setObjectName(QStringLiteral("EdAction"));
    // The list is cut before it is sorted, and the order matters: the offered actions are the
    // first ones in the vocabulary's own order, while sorting first would cut off different names.
    QStringList actions = FieldActionNames().mid(0, OfferedFieldActionCount);
    actions.sort();
    EdAction->addItems(actions);
    layout->addWidget(EdName, 1, 0);
    layout->addWidget(EdType, 1, 1);
    layout->addWidget(EdAction, 1, 2);
    ChkAutoComplete = new QCheckBox(QStringLiteral("Auto Complete"), this);
    ChkAutoComplete->setObjectName(QStringLiteral("ChkAutoComplete"));
    chkMultiLine = new QCheckBox(QStringLiteral("Field may be edited in multiple lines"), this);
    chkMultiLine->setObjectName(QStringLiteral("chkMultiLine"));
    layout->addWidget(ChkAutoComplete, 2, 0);
    layout->addWidget(chkMultiLine, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BnOK = new QPushButton(QStringLiteral("&OK"), this);
    BnOK->setObjectName(QStringLiteral("BnOK"));
    BnOK->setDefault(true);
    BnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));
    buttons->addWidget(BnOK);
    buttons->addWidget(BnCancel);
    layout->addLayout(buttons, 3, 0, 1, 3);
    connect(BnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // An auto-completed field is edited on one line, and the reverse.
    connect(ChkAutoComplete, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking the other box makes it emit toggled(false), which its handler ignores, so the
        // two connections cannot call each other endlessly. Both boxes may be off at once.
        if (on) chkMultiLine->setChecked(false);
    });
    connect(chkMultiLine, &QCheckBox::toggled, this, [this](bool on) {
        if (on) ChkAutoComplete->setChecked(false);
    });
}

// The parameters carry the values in and out. They are written only after OK; on Cancel the
// caller's variables stay untouched and the answer is false.
bool TFmPredefinedField::Execute(QString& FieldName, QString& FieldType, QString& FieldAction, bool& AutoComplete,
                                 bool& MultiLine) {
    auto select = [](QComboBox* box, const QString& text) {
        int found = -1;
        // Stops at the first entry that matches without regard to case, so a stored "phone" would
        // select an entry "Phone". Without a match the index -1 leaves the box with nothing
        // chosen.
        for (int i = 0; i < box->count() && found < 0; ++i)
            if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) found = i;
        box->setCurrentIndex(found);
    };
    EdName->setText(FieldName);
    select(EdType, FieldType);
    select(EdAction, FieldAction);
    {
        // The stored flags are shown as they are; only ticking excludes.
        QSignalBlocker quietAuto(ChkAutoComplete), quietMulti(chkMultiLine);
        // With signals live, a field stored with both flags would lose one on display: ticking the
        // second box would untick the first through its toggled handler. The blockers end with
        // this scope, so the exclusion works again once the dialog is open.
        ChkAutoComplete->setChecked(AutoComplete);
        chkMultiLine->setChecked(MultiLine);
    }
    if (exec() != QDialog::Accepted) return false;
    FieldName = EdName->text();
    FieldType = EdType->currentText();
    FieldAction = EdAction->currentText();
    AutoComplete = ChkAutoComplete->isChecked();
    MultiLine = chkMultiLine->isChecked();
    return true;
}

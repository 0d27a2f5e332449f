/*
 * Runs one section of the contact editor: a name box on top, field rows in the middle and a notes
 * panel that is hidden until there are notes. Rows holds the rows in screen order, and the layout,
 * the tab order and the fixed heights are derived from it, so a change to Rows is followed by
 * Relayout or UpdateHeight. CurrentRow, set when a row is added or entered, decides where the next
 * row is inserted, which row moves and which one takes a dropped file. Rows report focus, actions
 * and height changes through callbacks, and the section passes them on to its own handlers. The
 * free functions at the top turn dropped files into stored values and join address lines.
 */
#include "FrameSection.h"

#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/Trim.h"
#include "settings/PreferenceFont.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Resolves symbolic links and ".." so that two spellings of one place compare equal.
// canonicalFilePath is empty for a path that does not exist, and then the absolute path is only
// tidied textually.
QString CanonicalOrClean(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// URLs that are no local files, such as web links, are skipped, so the list can be empty even
// though the drag carries URLs.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}
} // namespace

// A file below the folder becomes a path relative to it, and any other path comes back unchanged,
// which FileDropped uses as the sign that the file lies elsewhere. With the folder /data/Files,
// /data/Files/a/b.pdf gives a/b.pdf.
QString LinkedFileValue(const QString& filePath, const QString& filesFolder) {
    if (filesFolder.isEmpty()) return filePath;
    const QString file = CanonicalOrClean(filePath);
    QString folder = CanonicalOrClean(filesFolder);
    // The closing slash keeps a sibling folder from matching: /data/Files2/x.pdf starts with
    // /data/Files but not with /data/Files/.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    if (file.startsWith(folder) && file.size() > folder.size()) return file.mid(folder.size());
    return filePath;
}

namespace {

// The cheap size comparison comes first, then both files are read in blocks of 65536 bytes, so
// large files are never held in memory whole. A file that cannot be opened counts as different.
bool SameBytes(const QString& a, const QString& b) {
    QFile one(a), two(b);
    if (one.size() != two.size() || !one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly)) return false;
    while (!one.atEnd())
        if (one.read(1 << 16) != two.read(1 << 16)) return false;
    return true;
}

}  // namespace

// Returns the bare name of the copy inside the folder, or an empty string with the reason in Why,
// which may be null. A taken name gets a number before its last suffix: scan.pdf, then scan
// (2).pdf, up to scan (9999).pdf.
QString CopyIntoFilesFolder(const QString& filePath, const QString& filesFolder, QString* Why) {
    const auto fail = [&](const QString& why) {
        if (Why) *Why = why;
        return QString();
    };
    if (filesFolder.isEmpty()) return fail(TranslateText(QStringLiteral("there is no Files folder")));
    const QFileInfo source(filePath);
    if (!source.isFile()) return fail(TranslateText(QStringLiteral("it is no file")));
    if (!QDir().mkpath(filesFolder)) return fail(TranslateText(QStringLiteral("the Files folder cannot be made")));
    // completeBaseName keeps everything before the last dot, so a.tar.gz splits into "a.tar" and
    // ".gz" and its second name is "a.tar (2).gz". Without a suffix no dot is added.
    const QString base = source.completeBaseName(), suffix = source.suffix().isEmpty() ? QString() : u'.' + source.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? source.fileName() : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        const QString target = QDir(filesFolder).filePath(name);
        // exists() follows links and is false for a link whose target is gone, so the link test is
        // needed to see that such a name is taken too.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            // Dropping the same file twice reuses the earlier copy instead of adding a numbered
            // one. A link is not reused, even if the bytes behind it are equal.
            if (QFileInfo(target).isFile() && !QFileInfo(target).isSymLink() && SameBytes(filePath, target)) return name;
            continue;
        }
        // QFile::copy never replaces a file, so a name taken meanwhile is tried again.
        QFile file(filePath);
        if (file.copy(target)) return name;
        if (QFileInfo::exists(target)) continue;
        // The name is still free here, so the copy failed for another reason, and trying further
        // numbers would not get round it.
        return fail(file.errorString());
    }
    return fail(TranslateText(QStringLiteral("every free name is taken")));
}

// Empty values are left out first, so no stray commas appear. "Main St 1", "" and "Floor 2" give
// "Main St 1, Floor 2" for order 0 or 2 and "Floor 2, Main St 1" for any other order.
QString JoinAddressPart(const QStringList& values, int addressOrder) {
    QStringList kept;
    for (const QString& v : values)
        if (!v.isEmpty()) kept << v;
    if (addressOrder != 0 && addressOrder != 2) std::reverse(kept.begin(), kept.end());
    return kept.join(QStringLiteral(", "));
}

TFrmSection::TFrmSection(QWidget* owner, bool isNew, const QString& name, const TEditorSettings& settings)
    : QWidget(owner), Settings(settings) {
    // Closing the frame deletes it, so a pointer to the section must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QFont frameFont(ShownFontFamily(QStringLiteral("Arial")));
    frameFont.setPixelSize(13);
    setFont(frameFont);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelSection = new QWidget(this);
    PanelSection->setObjectName(QStringLiteral("PanelSection"));
    PanelSection->setFixedHeight(kNameHeight);
    EdSection = new QLineEdit(PanelSection);
    EdSection->setObjectName(QStringLiteral("EdSection"));
    EdSection->setGeometry(1, 2, 185, 23);
    layout->addWidget(PanelSection);

    PanelFields = new QWidget(this);
    PanelFields->setObjectName(QStringLiteral("PanelFields"));
    FieldsLayout = new QVBoxLayout(PanelFields);
    FieldsLayout->setContentsMargins(0, 0, 0, 0);
    FieldsLayout->setSpacing(0);
    PanelFields->setFixedHeight(0);
    layout->addWidget(PanelFields);

    PanelNotes = new QWidget(this);
    PanelNotes->setObjectName(QStringLiteral("PanelNotes"));
    PanelNotes->setFixedHeight(kNotesHeight);
    auto* notesLayout = new QHBoxLayout(PanelNotes);
    notesLayout->setContentsMargins(18, 2, 13, 1);
    EdMemo = new QPlainTextEdit(PanelNotes);
    EdMemo->setObjectName(QStringLiteral("EdMemo"));
    EdMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EdMemo->setTabChangesFocus(true);
    notesLayout->addWidget(EdMemo);
    PanelNotes->hide();
    layout->addWidget(PanelNotes);
    layout->addStretch();

    // Taken before any highlight is painted, because this is the colour both boxes return to when
    // they are left.
    NormalColor = EdSection->palette().color(QPalette::Base);
    UpdateHeight();

    EdSection->setText(name);
    OldName = name;
    QFont valueFont = EdSection->font();
    valueFont.setFamily(ShownFontFamily(Settings.FieldValueFontName));
    EdSection->setFont(valueFont);
    EdMemo->setFont(valueFont);
    SetIsNew(isNew);
    EdSection->installEventFilter(this);
    EdMemo->installEventFilter(this);
}

// The rows are children of PanelFields and are deleted by the base class destructor, after this
// body has run and the section's own members are gone. Cutting the destroyed connection, the
// height callback and the Section pointer here keeps them away from those members.
TFrmSection::~TFrmSection() {
    // The rows go with the panel; they must not call back into a half-destroyed frame.
    for (TFrmField* row : Rows) {
        row->disconnect(this);
        row->OnHeightChanged = nullptr;
        row->Section = nullptr;
    }
    Rows.clear();
}

QString TFrmSection::GetSectionName() const { return EdSection->text(); }

void TFrmSection::SetSectionName(const QString& text) { EdSection->setText(text); }

// The default palette drops every colour set on the frame, so clearing the flag also removes the
// edited colour that leaving a changed name box paints.
void TFrmSection::SetIsNew(bool value) {
    IsNew = value;
    if (value)
        Paint(this, QPalette::Window, Settings.InsertedColor);
    else
        setPalette(QPalette());
}

// Works on a copy of the widget's palette, so roles other than the given one keep their colours.
void TFrmSection::Paint(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

// Inserts the row after the current one and makes it current, so repeated calls add rows in call
// order.
TFrmField* TFrmSection::AddField(const QString& name, const QString& value, qint64 fieldId) {
    auto* row = new TFrmField(PanelFields, [this](int delta) { FieldHeightChanged(delta); }, fieldId, value, name,
                              Settings);
    row->SetSection(this, [this](const TFrmField* field) { return IndexOfField(field); });
    row->setObjectName(QStringLiteral("Field%1").arg(RowCounter));
    row->setProperty("Tag", RowCounter);
    row->SetOnEnterRow([this](TFrmField* r) { RowEntered(r); });
    // The row gets the handler as it is now, as it does for the plugin menu below, so both must be
    // set on the section before rows are added. The lambdas above and below go through the section
    // instead and see later changes to its handlers.
    row->SetOnChange(OnChange);
    row->SetOnAction([this](const QString& action, const QString& v) { DispatchFieldAction(action, v); });
    row->SetOnActionPluginMenu(OnActionPluginMenu);
    ++RowCounter;
    connect(row, &QObject::destroyed, this, &TFrmSection::ForgetRow);
    for (QObject* target : {static_cast<QObject*>(row), static_cast<QObject*>(row->GetEditBox()),
                            static_cast<QObject*>(row->GetMemoBox())})
        target->installEventFilter(this);

    // With the current row at index 2 the new one goes to index 3; without a current row it goes
    // to the top.
    const int at = CurrentRow ? int(Rows.indexOf(CurrentRow.data())) + 1 : 0;
    Rows.insert(at, row);
    CurrentRow = row;
    if (NamesOnly) row->DisableValueBoxes();
    Relayout();
    row->show();
    // Top() depends on the place in Rows, so the starting position can be taken only after the
    // insertion; taken earlier, it would make a fresh row look moved.
    row->SetStartTop(row->Top());
    return row;
}

int TFrmSection::IndexOfField(const TFrmField* row) const {
    return int(Rows.indexOf(const_cast<TFrmField*>(row)));
}

// Called from QObject's destructor, when the TFrmField part no longer exists, so the pointer is
// only compared and never used as a row. It must leave Rows before UpdateHeight asks the rows for
// their heights.
void TFrmSection::ForgetRow(QObject* row) {
    Rows.removeIf([row](TFrmField* r) { return static_cast<QObject*>(r) == row; });
    UpdateHeight();
}

// A row that is not in this section is ignored and not deleted. The row is taken out of Rows
// before the delete, so ForgetRow finds nothing left to remove.
void TFrmSection::RemoveField(TFrmField* row) {
    if (!Rows.contains(row)) return;
    Rows.removeOne(row);
    FieldsLayout->removeWidget(row);
    delete row;
    Relayout();
}

void TFrmSection::ClearFields() {
    // Each delete calls ForgetRow, which changes Rows, so the loop runs over a copy and Rows is
    // emptied beforehand.
    const QList<TFrmField*> rows = Rows;
    Rows.clear();
    for (TFrmField* row : rows) delete row;
    CurrentRow = nullptr;
    Relayout();
}

// Swaps the current row with its neighbour and returns that neighbour, or null at either end or
// without a current row. With A, B, C and B current, moving down gives A, C, B and returns C.
TFrmField* TFrmSection::MoveCurrentField(bool down) {
    if (!CurrentRow) return nullptr;
    const int at = int(Rows.indexOf(CurrentRow.data()));
    const int to = down ? at + 1 : at - 1;
    if (at < 0 || to < 0 || to >= Rows.size()) return nullptr;
    TFrmField* passed = Rows[to];
    Rows.swapItemsAt(at, to);
    Relayout();
    return passed;
}

// Adding to the layout appends, so all rows are taken out and put back in the order of Rows.
void TFrmSection::Relayout() {
    for (TFrmField* row : Rows) FieldsLayout->removeWidget(row);
    for (TFrmField* row : Rows) FieldsLayout->addWidget(row, 0, Qt::AlignTop);
    UpdateHeight();
    SetNotesTabOrder();
}

void TFrmSection::UpdateHeight() {
    int fields = 0;
    for (const TFrmField* row : Rows) fields += row->height();
    PanelFields->setFixedHeight(fields);
    // isHidden() tells whether the panel itself was hidden, not whether it is on screen, so the
    // height is also right before the section is shown.
    setFixedHeight(kNameHeight + fields + (PanelNotes->isHidden() ? 0 : kNotesHeight));
}

void TFrmSection::FieldHeightChanged(int) { UpdateHeight(); }

QString TFrmSection::GetNotes() const { return EdMemo->toPlainText(); }

void TFrmSection::SetNotes(const QString& text) {
    if (text.isEmpty()) {
        PanelNotes->hide();
        UpdateHeight();
        return;
    }
    EdMemo->setPlainText(text);
    // Text set by the program is not an edit; only what the user changes afterwards makes
    // IsNotesModified true.
    EdMemo->document()->setModified(false);
    if (PanelNotes->isHidden()) {
        PanelNotes->show();
        UpdateHeight();
    }
}

// The default text is filled in only when there are no notes, and is selected so that typing
// replaces it.
QPlainTextEdit* TFrmSection::EditNotes(const QString& defaultText) {
    if (GetNotes().isEmpty()) {
        SetNotes(defaultText);
        EdMemo->selectAll();
    }
    return EdMemo;
}

bool TFrmSection::IsNotesModified() const { return EdMemo->document()->isModified(); }

// Covers the section's name and notes only; changes in the rows have to be asked of each row. The
// name is compared trimmed, so blanks typed around it are no change.
bool TFrmSection::IsModified() const { return TrimLowChars(GetSectionName()) != OldName || IsNotesModified(); }

// A row with a value and no name still counts: pasted lines come without names.
bool TFrmSection::IsEmpty() const {
    for (const TFrmField* row : Rows)
        if (!row->GetFieldValue().isEmpty()) return false;
    return GetNotes().isEmpty();
}

void TFrmSection::SetSectionTop(int top) {
    move(x(), top);
    SavedTop = y();
}

// setTabOrder places one widget directly after another, so the chain is built pair by pair from
// the name box through each row's label, value and memo box to the notes.
void TFrmSection::SetNotesTabOrder() {
    QWidget* previous = EdSection;
    for (TFrmField* row : Rows) {
        for (QWidget* box : {static_cast<QWidget*>(row->GetLabelBox()), static_cast<QWidget*>(row->GetEditBox()),
                             static_cast<QWidget*>(row->GetMemoBox())}) {
            setTabOrder(previous, box);
            previous = box;
        }
    }
    setTabOrder(previous, EdMemo);
}

// Each value ends with a line break, the last and empty ones too: "a" and "b" give "a\r\nb\r\n".
QString TFrmSection::GetSectionText() const {
    QString text;
    for (const TFrmField* row : Rows) text += row->GetFieldValue() + QStringLiteral("\r\n");
    return text;
}

void TFrmSection::MarkStored() {
    SetIsNew(false);
    OldName = TrimLowChars(GetSectionName());
    StoredOrderNo = OrderNo;
    EdMemo->document()->setModified(false);
    // Must follow SetIsNew, which resets the frame's palette; before that the notes panel would
    // take over the inserted or edited colour.
    Paint(PanelNotes, QPalette::Window, palette().color(QPalette::Window));
    for (TFrmField* row : Rows) row->MarkStored();
}

// RefreshKind runs before FieldType is read, so the choice rests on each row's refreshed kind.
// Values of several matching rows are joined by the address order in the settings.
QString TFrmSection::GetFieldsOfType(const QString& type) {
    QStringList values;
    for (TFrmField* row : Rows) {
        row->RefreshKind();
        if (row->FieldType == type) values << row->GetFieldValue();
    }
    return JoinAddressPart(values, Settings.AddressOrder);
}

QString TFrmSection::GetAddress() { return GetFieldsOfType(QStringLiteral("address")); }
QString TFrmSection::GetExtendedAddress() { return GetFieldsOfType(QStringLiteral("extadr")); }
QString TFrmSection::GetStreet() { return GetFieldsOfType(QStringLiteral("street")); }
QString TFrmSection::GetSuburb() { return GetFieldsOfType(QStringLiteral("suburb")); }
QString TFrmSection::GetCity() { return GetFieldsOfType(QStringLiteral("city")); }
QString TFrmSection::GetRegion() { return GetFieldsOfType(QStringLiteral("region")); }
QString TFrmSection::GetZip() { return GetFieldsOfType(QStringLiteral("zip")); }
QString TFrmSection::GetNation() { return GetFieldsOfType(QStringLiteral("nation")); }
// A position kept as "52.5;13.4" is handed on as "52.5,13.4".
QString TFrmSection::GetGeo() { return GetFieldsOfType(QStringLiteral("geo")).replace(QLatin1Char(';'), QLatin1Char(',')); }

void TFrmSection::RowEntered(TFrmField* row) {
    CurrentRow = row;
    // Only rows whose action is file or image take dropped files. This is worked out on entry, so
    // it holds until another row is entered.
    dropEnabled_ = row->FieldAction == QLatin1String("file") || row->FieldAction == QLatin1String("image");
    if (OnFieldEnter) OnFieldEnter(row);
}

void TFrmSection::DispatchFieldAction(const QString& action, const QString& value) {
    if (!OnFieldActionChanged) return;
    // For a map the clicked row's own value is not used; the address is collected from all rows of
    // the section.
    if (action == QLatin1String("map") && Settings.MapService >= 1 && OnMapAction) {
        OnMapAction(GetAddress(), GetExtendedAddress(), GetStreet(), GetSuburb(), GetCity(), GetRegion(), GetZip(),
                    GetNation(), GetGeo());
        return;
    }
    OnFieldActionChanged(action, value);
}

// Only the first file of a drop is used. Both ways give a value relative to the Files folder, and
// if the copy fails the row keeps its old value.
void TFrmSection::FileDropped(const QStringList& files) {
    if (files.isEmpty() || !CurrentRow) return;
    QString value = LinkedFileValue(files.first(), Settings.FilesFolder);
    // Values are opened from the Files folder only: a file from elsewhere is
    // copied there, and the row names the copy.
    if (value == files.first()) {
        QString why;
        value = CopyIntoFilesFolder(files.first(), Settings.FilesFolder, &why);
        if (value.isEmpty()) {
            ShowMessageDlg(TranslateText(QStringLiteral("The file \"%1\" cannot be copied into the Files folder (%2), so "
                                                        "it is not linked."))
                               .arg(QuotedValue(files.first()), why),
                           TMsgDlgType::mtWarning, mbOK);
            return;
        }
    }
    CurrentRow->SetFieldValue(value);
}

bool TFrmSection::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const bool in = event->type() == QEvent::FocusIn;
        // The rows' boxes are watched here too, for drops. Their focus events must stop here, or
        // they would overwrite enteredBox_, which tracks the section's own two boxes.
        if (watched != EdSection && watched != EdMemo) return false;
        if (!FocusEntersOrLeaves(watched, in, static_cast<QFocusEvent*>(event)->reason(), enteredBox_)) return false;
        if (watched == EdSection) {
            if (in) {
                Paint(EdSection, QPalette::Base, Settings.FieldHighlightedColor);
            } else {
                // The change is judged on leaving the box, not per keystroke, so OnChange comes
                // once per visit that ends with a changed name.
                if (TrimLowChars(GetSectionName()) != OldName) {
                    Paint(this, QPalette::Window, Settings.EditedColor);
                    if (OnChange) OnChange(this);
                }
                Paint(EdSection, QPalette::Base, NormalColor);
            }
        } else if (watched == EdMemo) {
            if (in) {
                Paint(EdMemo, QPalette::Base, Settings.FieldHighlightedColor);
            } else {
                if (IsNotesModified()) {
                    Paint(PanelNotes, QPalette::Window, Settings.EditedColor);
                    PanelNotes->setAutoFillBackground(true);
                    if (OnChange) OnChange(this);
                }
                Paint(EdMemo, QPalette::Base, NormalColor);
            }
        }
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Files dropped on the current file or image row become its value.
        if (!dropEnabled_ || !CurrentRow) return false;
        // The event may come from a box inside the row, so the parents are climbed until the
        // current row is met; a drop on any other row is left alone.
        QObject* rowOf = watched;
        while (rowOf && rowOf != CurrentRow.data()) rowOf = rowOf->parent();
        if (!rowOf) return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) FileDropped(files);
        // Returning true keeps the event from the box, which would otherwise handle the drop
        // itself.
        return true;
    }
    default: return false;
    }
}

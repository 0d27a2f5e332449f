/*
 * Serves single widgets through event filters: boxes get suggestions or a grey caption, and other
 * widgets become targets for dropped files. One shared manager holds a value list per field name,
 * and attaching a box copies that list into a completer owned by the box. A new text the box is
 * left with goes into its own list and, through a callback, into the manager's, so boxes attached
 * later offer it while those already attached do not. The manager is filled when first asked for
 * and keeps its lists until they are forgotten.
 */
#include "EditAids.h"

#include "base/Messages.h"
#include "data/IntfPredefinedData.h"
#include "settings/EditorPreferences.h"

#include <QAbstractScrollArea>
#include <QCompleter>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStringListModel>
#include <QUrl>
#include <QWidget>

namespace {

constexpr int kAttachedTag = 100;

// Sorts without regard to case, the order the completer is told to expect. Duplicates are compared
// with case, so "Home" and "home" both stay.
QStringList SortedUnique(QStringList values) {
    values.removeAll(QString());
    values.sort(Qt::CaseInsensitive);
    values.removeDuplicates();
    return values;
}

} // namespace

// ---- TAutoCompletionForTntEdit

TAutoCompletionForTntEdit::TAutoCompletionForTntEdit(QLineEdit* Edit_, const QString& FieldName_,
                                                     const QStringList& Values)
    : QObject(Edit_), Edit(Edit_), FieldName(FieldName_) {
    Model = new QStringListModel(SortedUnique(Values), this);
    Completer_ = new QCompleter(Model, this);
    Completer_->setCaseSensitivity(Qt::CaseInsensitive);
    Completer_->setCompletionMode(QCompleter::PopupCompletion);
    // With this promise the completer searches by halves instead of reading the whole list; a
    // model in any other order would hide matches.
    Completer_->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    Edit->setCompleter(Completer_);
    Edit->installEventFilter(this);
}

QStringList TAutoCompletionForTntEdit::Strings() const { return Model->stringList(); }

bool TAutoCompletionForTntEdit::eventFilter(QObject* watched, QEvent* event) {
    // The completion popup takes the focus for a moment; that is no leaving.
    if (watched == Edit && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        const QString text = Edit->text();
        // The whole list is set again rather than appended to, which keeps it sorted for the
        // completer. OnNewValue hears of a text once per box, as the model then contains it.
        if (!text.isEmpty() && !Model->stringList().contains(text)) {
            Model->setStringList(SortedUnique(Model->stringList() << text));
            if (OnNewValue) OnNewValue(FieldName, text);
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- TAutoCompleteManager

TAutoCompleteManager::TAutoCompleteManager(QObject* Owner) : QObject(Owner) {}

int TAutoCompleteManager::IndexOf(const QString& FieldName) const {
    for (int i = 0; i < Lists.size(); ++i)
        if (Lists.at(i).first.compare(FieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TAutoCompleteManager::AddValueList(const QString& FieldName, const QStringList& Values) {
    if (IndexOf(FieldName) < 0) Lists.append({FieldName, Values});
}

bool TAutoCompleteManager::HasValueList(const QString& FieldName) const { return IndexOf(FieldName) >= 0; }

QStringList TAutoCompleteManager::ValueList(const QString& FieldName) const {
    const int at = IndexOf(FieldName);
    return at < 0 ? QStringList() : Lists.at(at).second;
}

void TAutoCompleteManager::AttachEdit(const QString& FieldName, QLineEdit* Edit) {
    if (!Edit || Edit->property("Tag").toInt() == kAttachedTag) return;
    // A name without a list returns before the tag is set, so the box can still be attached once a
    // list exists.
    const int at = IndexOf(FieldName);
    if (at < 0) return;
    auto* completion = new TAutoCompletionForTntEdit(Edit, FieldName, Lists.at(at).second);
    Edit->setProperty("Tag", kAttachedTag);
    completion->OnNewValue = [this](const QString& name, const QString& text) { AddValue(name, text); };
}

// Appends without sorting or looking for duplicates: two boxes of one field can both report the
// same text. The next completion built from the list sorts and thins out its own copy.
void TAutoCompleteManager::AddValue(const QString& FieldName, const QString& Text) {
    const int at = IndexOf(FieldName);
    if (at >= 0) Lists[at].second << Text;
}

namespace {

// The QPointer turns null when the manager is deleted, which is how GetAutoCompleteManager knows
// to build a new one.
QPointer<TAutoCompleteManager>& SharedManager() {
    static QPointer<TAutoCompleteManager> manager;
    return manager;
}

void LoadAutoCompleteLists(TAutoCompleteManager& manager, IPredefinedData* predefined) {
    if (!EditorPreferences().AutoComplete || !predefined) return;
    for (const TPredefinedField& field : predefined->ReadPredefinedFields()) {
        if (!field.AutoComplete) continue;
        // A field without any history gets no list, so AttachEdit leaves its boxes alone.
        const QStringList values = predefined->FieldValueHistory(field.Name);
        if (!values.isEmpty()) manager.AddValueList(field.Name, values);
    }
    const QStringList titles = predefined->TitleHistory();
    // Added last, and the first list under a name stays: a predefined field called "title" with a
    // history of its own wins over the titles.
    if (!titles.isEmpty()) manager.AddValueList(QStringLiteral("Title"), titles);
}

} // namespace

TAutoCompleteManager& GetAutoCompleteManager(IPredefinedData* Predefined) {
    QPointer<TAutoCompleteManager>& manager = SharedManager();
    // Predefined counts only in the call that makes the manager. After a first call with null the
    // lists stay empty until they are forgotten.
    if (!manager) {
        manager = new TAutoCompleteManager(QCoreApplication::instance());
        LoadAutoCompleteLists(*manager, Predefined);
    }
    return *manager;
}

// References handed out by GetAutoCompleteManager end here, so ask for the manager again
// afterwards.
void ForgetAutoCompleteLists() { delete SharedManager().data(); }

// ---- TInTextBoxLabel

TInTextBoxLabel::TInTextBoxLabel(QObject* Owner, const QString& Caption_, QLineEdit* Edit_)
    : QObject(Owner), Edit(Edit_), Caption(Caption_) {
    if (!Edit) return;
    // Qt shows a placeholder in a focused box too; this one gives way to the caret.
    if (!Edit->hasFocus()) Edit->setPlaceholderText(Caption);
    Edit->installEventFilter(this);
}

bool TInTextBoxLabel::eventFilter(QObject* watched, QEvent* event) {
    // Only focus changes matter. A box being destroyed still sends them (it
    // gives up the focus) while it is no line edit any more: qobject_cast
    // asks the object what it is now, and the pointer is never converted.
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut) return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && edit == Edit.data()) edit->setPlaceholderText(type == QEvent::FocusIn ? QString() : Caption);
    return QObject::eventFilter(watched, event);
}

// ---- TJvDragDrop

TJvDragDrop::TJvDragDrop(QObject* Owner) : QObject(Owner) {}

namespace {
// A scrolling box (a memo) takes drops in its viewport.
QWidget* DropSurface(QWidget* target) {
    if (auto* scroller = qobject_cast<QAbstractScrollArea*>(target)) return scroller->viewport();
    return target;
}
} // namespace

void TJvDragDrop::Register(bool On) {
    // Without a target only AcceptDrag is kept; SetDropTarget applies it when a widget comes.
    if (!DropTarget) return;
    DropTarget->setAcceptDrops(On);
    QWidget* surface = DropSurface(DropTarget);
    if (On && !Hooked) {
        surface->installEventFilter(this);
        Hooked = true;
    } else if (!On && Hooked) {
        surface->removeEventFilter(this);
        Hooked = false;
    }
}

void TJvDragDrop::SetAcceptDrag(bool Value) {
    if (Value == AcceptDrag) return;
    AcceptDrag = Value;
    Register(Value);
}

void TJvDragDrop::SetDropTarget(QWidget* Control) {
    if (Control == DropTarget) return;
    const bool wasOn = AcceptDrag;
    // Register works on the current DropTarget, so the old widget must be switched off before the
    // pointer moves, or it would keep its filter.
    SetAcceptDrag(false);
    DropTarget = Control;
    if (wasOn) SetAcceptDrag(true);
}

bool TJvDragDrop::eventFilter(QObject* watched, QEvent* event) {
    if (!DropTarget || watched != DropSurface(DropTarget)) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        // Any URL is accepted while dragging; whether it is a local file is sorted out at the
        // drop.
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Each drop replaces the list. Two files and a web link leave two entries; a web link
        // alone leaves none, and OnDrop is still called.
        Files.clear();
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile()) Files << url.toLocalFile();
        if (TargetStrings) *TargetStrings = Files;
        if (OnDrop) {
            // The position is relative to the drop surface, for a memo its viewport. OnDrop takes
            // a changeable reference, hence the local variable.
            QPoint at = drop->position().toPoint();
            OnDrop(at, Files);
        }
        drop->acceptProposedAction();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

#pragma once
// Typing aids of the editor's boxes: values typed before offered while
// typing (one list per field name, shared by every editor window for the
// life of the program), grey captions inside empty boxes, and files dropped
// from the desktop.
//
//   TAutoCompleteManager& m = GetAutoCompleteManager(&dm.PredefinedData());
//   m.AttachEdit("Phone", row->GetEditBox());   // once per box (tag 100)
//   auto* drop = new TJvDragDrop(window);
//   drop->OnDrop = [](QPoint&, const QStringList& files) { ... };
//   drop->SetAcceptDrag(true);  drop->SetDropTarget(memo);

#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

class IPredefinedData;
class QCompleter;
class QLineEdit;
class QStringListModel;
class QWidget;

// ---- Auto-completion of one edit box, owned by the box.
class TAutoCompletionForTntEdit : public QObject {
    Q_OBJECT
public:
    TAutoCompletionForTntEdit(QLineEdit* Edit, const QString& FieldName, const QStringList& Values);

    // The suggestions: sorted, each once.
    QStringList Strings() const;
    QCompleter* Completer() const { return Completer_; }
    const QString& GetFieldName() const { return FieldName; }
    // Told of a text the box kept when it was left.
    std::function<void(const QString& FieldName, const QString& Text)> OnNewValue;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit;
    QString FieldName;
    QStringListModel* Model = nullptr;
    QCompleter* Completer_ = nullptr;
};

// ---- The value lists by field name (letter case ignored).
class TAutoCompleteManager : public QObject {
    Q_OBJECT
public:
    explicit TAutoCompleteManager(QObject* Owner = nullptr);

    // The first list stored under a name stays.
    void AddValueList(const QString& FieldName, const QStringList& Values);
    bool HasValueList(const QString& FieldName) const;
    QStringList ValueList(const QString& FieldName) const;
    // Gives the box its completion once (its "Tag" becomes 100); nothing
    // happens for a name without a list.
    void AttachEdit(const QString& FieldName, QLineEdit* Edit);
    void AddValue(const QString& FieldName, const QString& Text);

private:
    int IndexOf(const QString& FieldName) const;
    QList<QPair<QString, QStringList>> Lists;
};

// The program's one manager, made and filled from the address book on first
// use: the value histories of the predefined fields marked AutoComplete and
// the titles, read only while the AutoComplete preference is on (and there
// is a book: Predefined not null).
TAutoCompleteManager& GetAutoCompleteManager(IPredefinedData* Predefined);
// The lists are read again at the next use (another address book was opened).
void ForgetAutoCompleteLists();

// ---- A grey caption inside an empty box, gone while the box has the focus.
class TInTextBoxLabel : public QObject {
    Q_OBJECT
public:
    TInTextBoxLabel(QObject* Owner, const QString& Caption, QLineEdit* Edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> Edit;
    QString Caption;
};

// ---- Files dropped from the desktop onto a widget.
class TJvDragDrop : public QObject {
    Q_OBJECT
public:
    explicit TJvDragDrop(QObject* Owner = nullptr);

    void SetAcceptDrag(bool Value);
    bool GetAcceptDrag() const { return AcceptDrag; }
    // Moves the acceptance to another widget (nullptr: none).
    void SetDropTarget(QWidget* Control);
    QWidget* GetDropTarget() const { return DropTarget; }

    // The local files of the last drop, in drop order.
    QStringList Files;
    // When set, receives a copy of Files after each drop.
    QStringList* TargetStrings = nullptr;
    std::function<void(QPoint& Pos, const QStringList& Files)> OnDrop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Register(bool On);
    bool AcceptDrag = false;
    QPointer<QWidget> DropTarget;
    bool Hooked = false;
};

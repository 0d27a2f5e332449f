#pragma once
// The predefined label groups: named lists of field names, one per line,
// shown side by side. In choose mode a group is used by its button or by
// Ctrl+1 to Ctrl+9 and the window answers its lines; in edit mode groups are
// renamed, edited, added, deleted and saved together.
//
//   TFmLabels labels;  labels.SetEditMode(false);
//   labels.AddGroup("Address", "Street\r\nCity");
//   QString chosen = labels.Execute();   // empty when no group was used

#include <QDialog>
#include <QFrame>

#include <functional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class TXmlPredefinedLabels;

class TFrmLabel : public QFrame {
    Q_OBJECT
public:
    explicit TFrmLabel(QWidget* parent = nullptr);

    void SetGroupName(const QString& Name);
    QString GetGroupName() const;
    void SetLabels(const QString& Text);
    QString GetLabels() const;
    void SetEditMode(bool Value);
    void SetAction(QAction* Action);
    void SetHotKeyText(const QString& Text);

    std::function<void(TFrmLabel*)> OnUse;
    std::function<void(TFrmLabel*)> OnGroupEnter;

    QToolButton* Button = nullptr;
    QLabel* HLabel = nullptr;
    QLineEdit* Edit = nullptr;
    QPlainTextEdit* Memo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EditMode = false;
};

class TFmLabels : public QDialog {
    Q_OBJECT
public:
    explicit TFmLabels(QWidget* parent = nullptr);
    ~TFmLabels() override;

    void SetEditMode(bool Value);
    bool GetEditMode() const { return EditMode; }
    TFrmLabel* AddGroup(const QString& Name, const QString& Labels);
    void SetOnSave(std::function<void(TFmLabels*)> Handler) { OnSave = std::move(Handler); }
    // Shows the window modally, wide enough for all its groups (as far as
    // the screen allows); the lines of the group used, or empty.
    QString Execute();
    void FitToGroups();
    // A new label groups document of the groups in their order on screen.
    TXmlPredefinedLabels CreateLabelsXml() const;

    int GroupCount() const { return int(Groups.size()); }
    TFrmLabel* Group(int Index) const { return Groups.value(Index); }
    TFrmLabel* GetCurrentGroup() const { return CurrentGroup; }
    QString GetChosenLabels() const { return ChosenLabels; }

    QAction* A_Add = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_Save = nullptr;
    QAction* A_Close = nullptr;
    QPushButton* BnAdd = nullptr;
    QPushButton* BnDelete = nullptr;
    QPushButton* BnSave = nullptr;
    QPushButton* BnClose = nullptr;
    QScrollArea* ScrollBox1 = nullptr;

private:
    void Use(TFrmLabel* Group);
    void DeleteCurrentGroup();

    bool EditMode = false;
    QList<TFrmLabel*> Groups;
    TFrmLabel* CurrentGroup = nullptr;
    QString ChosenLabels;
    std::function<void(TFmLabels*)> OnSave;
    QWidget* GroupPanel = nullptr;
    QHBoxLayout* GroupLayout = nullptr;
};

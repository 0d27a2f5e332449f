#pragma once
// The person editor: full name, title, the three name parts and notes. A
// typed full name is split into the parts; for a new person the full name is
// composed from typed parts.

#include "FormPeopleBase.h"
#include "data/NameSplit.h"   // ComposePersonName

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFmPeople : public TFmPeopleBase {
    Q_OBJECT
public:
    explicit TFmPeople(QWidget* parent = nullptr);

    QLineEdit* EdFullName = nullptr;
    QLineEdit* EdTitle = nullptr;
    QLineEdit* EdGivenname = nullptr;
    QLineEdit* EdMidName = nullptr;
    QLineEdit* EdSurname = nullptr;
    QPlainTextEdit* EdNotes = nullptr;

    // What leaving the boxes does.
    void SplitFullName();
    void ComposeFullName();
    void ChangeName();   // "Amend full name"

protected:
    bool IsNameChanged() override;
    QString GetContactName() override;
    void AddDefaultSections() override;
    void LoadRecord() override;
    bool IsRecordModified() override;
    bool HasName() override;
    void ShowStoredName() override;
    void UpdateRecord() override;
    void InsertRecord() override;
    void ClearModified() override;
    void UpdateNavigatorItem(const QString& Text, qint64 Id) override;
    void ArrangeNameControls() override;
    void ChooseNewContactCategories() override;
    void FocusName() override;
    void ShowContactOfSameKind(qint64 Id) override;
    QStringList NamePanelChanges() override;
    // The full name is split into its parts, or made from them, as leaving the box does.
    void FinishNameEdit(QWidget* Box) override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Titles typed before are offered in the title box.
    void showEvent(QShowEvent* event) override;

private:
    void ComputeInitial();
    // The notes box below the last row of name boxes shown, down to the panel's bottom.
    void PlaceNotesBox();
    QLabel* LbName = nullptr;
    QLabel* LbTitle = nullptr;
    QLabel* LbNotes = nullptr;
    QLabel* LbGivenName = nullptr;
    QLabel* LbMidname = nullptr;
    QLabel* LbSurname = nullptr;
};

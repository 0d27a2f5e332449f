/*
 * Supplies the company's part of the people editor: the overrides load, compare, store and lay out
 * two boxes that the constructor makes, and the event filter checks for changes when either loses
 * the focus.
 */
#pragma once
// The company editor: the company's name and its notes.

#include "FormPeopleBase.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFmCompany : public TFmPeopleBase {
    Q_OBJECT
public:
    explicit TFmCompany(QWidget* parent = nullptr);

    // Both boxes are children of Panel1, which deletes them; do not delete them elsewhere.
    QLineEdit* EdFullName = nullptr;
    QPlainTextEdit* EdNotes = nullptr;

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
    void AddInitialToNavigator() override;
    void ChooseNewContactCategories() override;
    void FocusName() override;
    void ShowContactOfSameKind(qint64 Id) override;
    QStringList NamePanelChanges() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Null until the constructor makes it; ArrangeNameControls tests it to know whether there is
    // anything to lay out.
    QLabel* LbName = nullptr;
    QLabel* lbNotes = nullptr;
};

#pragma once
// The birthday window: the persons whose birthday field falls in a span of
// the calendar year (by hand, or a named period from this month to
// tomorrow), with the stored birthday and the age, at today or at the end of
// the span. Double click or Edit opens the person; the main window's list
// commands work on the rows (IContactList).
//
//   auto* birthdays = factory->ShowBirthdaySearch();
//   int found = birthdays->SearchByPeriod(QStringLiteral("nextweek"));

#include "search/BirthdaySearch.h"
#include "forms/IntfListAgent.h"

#include <QWidget>

class IContactLists;
class IContactSearches;
class IListForms;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TFmBirthday : public QWidget, public IContactList {
    Q_OBJECT
public:
    enum TColumn { ColName = 0, ColBirthday = 1, ColAge = 2 };

    explicit TFmBirthday(QWidget* parent = nullptr);

    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    // The birthday search and the lookups of its hits (the edition's data module's).
    void SetDataSources(IContactSearches* Searches_, IContactLists* Lists_) {
        Searches = Searches_;
        Lists = Lists_;
    }
    // Writes the span of the selected period into the four lists (no search).
    void ApplyPeriod();
    // Fills the grid with the persons whose FieldName value falls in the span.
    void SearchBirthdays(const QString& FieldName, int Month1, int Day1, int Month2, int Day2);
    // A period by name ("thismonth" ... "tomorrow"; another name keeps the
    // selected one), applied and searched; the number of rows.
    int SearchByPeriod(const QString& PeriodName);
    // The span given, no period selected, searched; the number of rows.
    int SearchBetween(int Month1, int Day1, int Month2, int Day2);
    // Sorts the rows by the column (see BirthdayRowBefore).
    void SortByColumn(int Column);
    // The span the four lists hold.
    TBirthdaySpan Span() const;

    // IContactList (the rows give no text list).
    QStringList SelectedIds() override;
    QStringList ListedIds() override;
    qint64 CurrentId() override;
    bool GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails, bool SelectedOnly) override;
    std::unique_ptr<QStringList> ContactsAsText(bool) override { return nullptr; }
    void QuickViewCurrent() override;

    QLineEdit* EdField;
    QComboBox *EdPeriod, *EdMonth1, *EdDay1, *EdMonth2, *EdDay2;
    QCheckBox* ChkAge;
    QPushButton *BnSearch, *BnEdit, *TntButton1;
    QTreeWidget* TheGrid;
    int SortColumn = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int SearchFromLists();
    void OpenSelected();
    void BringUp(bool ToFront);

    IListForms* FormFactory = nullptr;
    IContactSearches* Searches = nullptr;
    IContactLists* Lists = nullptr;
    bool Shown = false;
};

#pragma once
// The quick search: a small window on top of the others that searches while
// the user types (from two characters on) in any field value, in telephone
// numbers, in e-mail addresses or in address fields. Each hit is the name
// with the matching value; Enter or a double click opens the contact.
//
//   factory->ShowQuickSearch(TFmQuickSearch::Phone);

#include "data/ContactLookups.h"

#include <QList>
#include <QWidget>

#include <memory>

class IListForms;
class QComboBox;
class QLineEdit;
class QListWidget;

// One hit: the contact and the value of its field that matched.
struct TQuickSearchHit {
    qint64 Id = 0;
    QString FullName;
    QString FieldValue;
};

// Texts in the order and equality of the database's UTF8 columns: by code
// point, trailing blanks not counted.
int CompareAsStored(const QString& a, const QString& b);

// The hits of one quick search in the order of the full names, then of the
// contact ids and values, each (contact, value) once. The first read runs
// the bounded statement; when it meets more hits than the bound (or the
// probe counts more), the hits come from the ordered statement a name at a
// time.
class TQuickSearchHits {
public:
    TQuickSearchHits(TDataModAbstract& Db, const TQuickSearchStatements& Statements);
    // The next hits, Max of them while there are; an empty list at the end.
    QList<TQuickSearchHit> Next(int Max);
    bool AtEnd() const { return Ready.isEmpty() && Group.isEmpty() && !Cursor; }

private:
    void EndGroup();

    TDataModAbstract& Db;
    std::unique_ptr<TRowCursor> Cursor;
    QList<TQuickSearchHit> Ready;   // sorted and distinct, not handed out yet
    QList<TQuickSearchHit> Group;   // rows of one full name from the ordered statement
};

class TFmQuickSearch : public QWidget {
    Q_OBJECT
public:
    enum TMode { AnyField = 0, Phone = 1, Email = 2, Address = 3 };
    // Hits listed at once, more than a screenful.
    static constexpr int FirstHits = 60;

    explicit TFmQuickSearch(QWidget* parent = nullptr);

    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    // Selects the mode, empties the text and shows the window with the focus
    // in the text; the old hits stay in the same mode and go in another.
    // Escape closes the window.
    void StartSearch(int Mode);
    // Searches Text in the selected mode; fewer than two characters search nothing.
    void RunQuickSearch(const QString& Text);
    // Opens the current hit (the first one when none is current).
    void OpenHit();
    // Hits are listed a screenful at once, the rest while the window is idle.
    bool Reading() const { return Hits != nullptr; }
    void ReadAllHits();

    QComboBox* ComboBox1;
    QLineEdit* EdSearch;
    QListWidget* LstPeople;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddHits(int Max);
    void ClearHits();
    void ReadLater();

    IListForms* FormFactory = nullptr;
    // The hits of the last search not listed yet.
    std::unique_ptr<TQuickSearchHits> Hits;
    int SearchNo = 0;
};

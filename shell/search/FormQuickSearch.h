#pragma once
// The quick search: a small window on top of the others that searches while
// the user types (from two characters on) in any field value, in telephone
// numbers, in e-mail addresses or in address fields. Each hit is the name
// with the matching value; Enter or a double click opens the contact.
//
//   factory->ShowQuickSearch(TFmQuickSearch::Phone);

#include "data/IntfContactSearches.h"

#include <QList>
#include <QWidget>

#include <memory>

class IContactLists;
class IListForms;
class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;

class TFmQuickSearch : public QWidget {
    Q_OBJECT
public:
    enum TMode { AnyField = 0, Phone = 1, Email = 2, Address = 3 };
    // Hits listed at once, more than a screenful.
    static constexpr int FirstHits = 60;

    explicit TFmQuickSearch(QWidget* parent = nullptr);

    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    // The quick search and the lookups of its hits (the edition's data module's).
    void SetDataSources(IContactSearches* Searches_, IContactLists* Lists_) {
        Searches = Searches_;
        Lists = Lists_;
    }
    // Selects the mode, empties the text and shows the window with the focus
    // in the text; the old hits stay in the same mode and go in another.
    // Escape closes the window; the main window's keys of the four modes
    // switch the mode also while this window has the keyboard.
    void StartSearch(int Mode);
    // Searches Text in the selected mode; fewer than two characters search
    // nothing, and a text that searches what the listed hits were searched
    // for (a number's digits) keeps them.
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
    // Lists up to Max more hits, read for at most Milliseconds (0: no limit).
    void AddHits(int Max, int Milliseconds = 0);
    void ClearHits();
    void ReadLater();
    // The keys of the main window's commands that start each mode start it here.
    void TakeModeKeys();
    QAction* ModeKeys[4] = {};

    IListForms* FormFactory = nullptr;
    IContactSearches* Searches = nullptr;
    IContactLists* Lists = nullptr;
    // The hits of the last search not listed yet.
    std::unique_ptr<IQuickSearchHits> Hits;
    int SearchNo = 0;
    // The mode and searched text of the hits listed (a number's digits):
    // a text that searches the same, such as a number with one more
    // separator, keeps them.
    QString Searched;
};

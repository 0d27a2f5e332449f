#pragma once
// The quick search: a small window on top of the others that searches while
// the user types (from two characters on) in any field value, in telephone
// numbers, in e-mail addresses or in address fields. Each hit is the name
// with the matching value; Enter or a double click opens the contact.
//
//   factory->ShowQuickSearch(TFmQuickSearch::Phone);

#include <QWidget>

class IListForms;
class QComboBox;
class QLineEdit;
class QListWidget;

class TFmQuickSearch : public QWidget {
    Q_OBJECT
public:
    enum TMode { AnyField = 0, Phone = 1, Email = 2, Address = 3 };

    explicit TFmQuickSearch(QWidget* parent = nullptr);

    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    // Selects the mode, empties the text (the old hits stay) and shows the window.
    void StartSearch(int Mode);
    // Searches Text in the selected mode; fewer than two characters search nothing.
    void RunQuickSearch(const QString& Text);
    // Opens the current hit (the first one when none is current).
    void OpenHit();

    QComboBox* ComboBox1;
    QLineEdit* EdSearch;
    QListWidget* LstPeople;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IListForms* FormFactory = nullptr;
};

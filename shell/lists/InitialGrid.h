#pragma once
// A grid of initial letters, laid out in as many square cells per row as the
// width allows (at least four). The first entry of the letters is usually
// the empty text, whose cell stands for "all".

#include <QStringList>
#include <QTableWidget>

#include <functional>

class TCustomInitialGrid : public QTableWidget {
    Q_OBJECT
public:
    using TInitialSelectedEvent = std::function<void(QObject* Sender, const QString& Initial)>;

    explicit TCustomInitialGrid(QWidget* parent = nullptr);

    // Sorted, ignoring letter case; a letter already there is not added again.
    // True when it was added.
    bool AddLetter(const QString& Initial);
    bool HasLetter(const QString& Initial) const;
    // Replaces the letters (sorted, duplicates dropped).
    void SetLetters(const QStringList& Letters);

    void CalcLayout();
    void Rebuild();

    QStringList Initials;
    int Columns = 4;
    int LastWidth = -1;
    TInitialSelectedEvent OnInitialSelected;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A user's choice of a cell; the empty cells after the first refuse it.
    void SelectCell(int Row, int Column);
    bool KeyMove_ = false;
};

class TInitialGrid : public TCustomInitialGrid {
    Q_OBJECT
public:
    using TCustomInitialGrid::TCustomInitialGrid;
};

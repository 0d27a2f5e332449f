#pragma once
// The small stay-on-top window that shows how far a long step (loading a
// window layout) has come.

#include <QWidget>

class QLabel;
class QProgressBar;

class TFmProgress : public QWidget {
    Q_OBJECT
public:
    // Centred on centreOn when given.
    explicit TFmProgress(QWidget* centreOn = nullptr);
    void SetCaption(const QString& text);
    void SetPosition(int value);

private:
    QLabel* Label1;
    QProgressBar* ProgressBar1;
};

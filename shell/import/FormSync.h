#pragma once
// The change-log test window ("Sync"): writes the change log since the
// anchor of its date and time pickers to a file, applies a change-log file
// and empties the deletion logs. Its facade lives as long as the window, so
// counts, names and messages carry over from one applied file to the next.
// Shown through the form factory (ShowSyncTest, the command A_TestChangeLog).

#include "automation/ComSyncFacade.h"

#include <QWidget>

#include <memory>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class TFmSync : public QWidget {
    Q_OBJECT
public:
    explicit TFmSync(QWidget* parent = nullptr);
    ~TFmSync() override;

    // The date of DatePicker with the time of day of TimePicker.
    QDateTime Anchor() const;

    void TntButton1Click();
    void TntButton2Click();
    void TntButton3Click();

    QDateEdit* DatePicker = nullptr;
    QTimeEdit* TimePicker = nullptr;
    QPushButton* TntButton1 = nullptr;
    QPushButton* TntButton2 = nullptr;
    QPushButton* TntButton3 = nullptr;
    QPlainTextEdit* Memo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSyncFacade& Facade();

    std::unique_ptr<TSyncFacade> Facade_;
    bool Shown = false;
};

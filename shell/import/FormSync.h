#pragma once
// The change-log test window ("Sync"): writes the change log since the
// anchor of its date and time pickers to a file, applies a change-log file
// and empties the deletion logs. Its facade lives as long as the window, so
// counts, names and messages carry over from one applied file to the next.
// Shown through the form factory (ShowSyncTest, the command A_TestChangeLog),
// which hands it the facade, the change-log writer and the upkeep it uses.

#include "automation/ComSyncFacade.h"

#include <QWidget>

#include <functional>
#include <memory>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class IMaintenance;

class TFmSync : public QWidget {
    Q_OBJECT
public:
    explicit TFmSync(QWidget* parent = nullptr);
    ~TFmSync() override;

    // Writes the change log since Anchor into FileName (raises on failure).
    using TChangeLogWriter = std::function<void(const QString& FileName, const QDateTime& Anchor)>;

    // What the window works with; without them, its buttons report that no
    // address book is open. The facade is kept for the window's life.
    void SetFacade(std::unique_ptr<TSyncFacade> Facade) { Facade_ = std::move(Facade); }
    bool HasFacade() const { return Facade_ != nullptr; }
    void SetChangeLogWriter(TChangeLogWriter Writer) { WriteChangeLog_ = std::move(Writer); }
    void SetMaintenance(IMaintenance* Maintenance) { Maintenance_ = Maintenance; }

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
    TChangeLogWriter WriteChangeLog_;
    IMaintenance* Maintenance_ = nullptr;
    bool Shown = false;
};

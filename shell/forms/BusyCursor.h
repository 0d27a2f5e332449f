#pragma once
// The hour-glass while a long operation runs, restored however the scope
// ends, or earlier when a message must be read.
//
//   { TBusyCursor busy; batch.ConvertDateFieldsToIso(format); }
//   TBusyCursor busy;  ...;  busy.Restore();  ShowMessageDlg(...);

#include <QApplication>

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { Restore(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    void Restore() {
        if (!Active_) return;
        Active_ = false;
        QApplication::restoreOverrideCursor();
    }

private:
    bool Active_ = true;
};

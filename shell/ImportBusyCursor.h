#pragma once
// The hour-glass of the import windows while a step runs; restored at the
// end of the scope, or earlier when a message must be read.
//   TImportBusyCursor busy;  ...;  busy.Restore();  ShowMessageDlg(...);

#include <QApplication>

class TImportBusyCursor {
public:
    TImportBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TImportBusyCursor() { Restore(); }
    TImportBusyCursor(const TImportBusyCursor&) = delete;
    TImportBusyCursor& operator=(const TImportBusyCursor&) = delete;
    void Restore() {
        if (!Active_) return;
        Active_ = false;
        QApplication::restoreOverrideCursor();
    }

private:
    bool Active_ = true;
};

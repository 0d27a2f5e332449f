#pragma once
// The hour-glass while a long operation runs, restored however the scope ends.
//
//   { TBusyCursor busy; GDm->ConvertDateFieldsToIso(format); }

#include <QApplication>

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

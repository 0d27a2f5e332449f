#pragma once
// The small window that shows how far a long step has come: a text and a
// bar, and for an import a Cancel button.
//
//   TImportProgressWindow progress(2000, &main);   // shown once it lasts a second
//   for (...) { write(); if (!progress.Advance(++done)) break; }

#include "base/IntfCoreForms.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

class TFmProgress : public QWidget {
    Q_OBJECT
public:
    // Centred on centreOn when given.
    explicit TFmProgress(QWidget* centreOn = nullptr);
    void SetCaption(const QString& text);
    void SetPosition(int value);
    // A bar that moves without telling how far (work whose length is not known).
    void SetBusy();
    // A Cancel button (hidden until then); pressing it or closing the window
    // sets Cancelled().
    void SetCancellable(bool Value);
    bool Cancelled() const { return Cancelled_; }

    QPushButton* BnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    bool Cancelled_ = false;
};

// The progress of long work over Total contacts. Nothing shows during its
// first ShowAfterMillis; after that a window with Cancel, modal to the
// program, so that the windows repaint while the work runs but nothing else
// starts meanwhile. The windows repaint between two contacts every few
// hundredths of a second; the window closes at the last contact, once Cancel
// has stopped the work, or with the object, whichever comes first. Title and
// Caption come translated; Caption holds %1 (done) and %2 (Total).
class TContactsProgressWindow : public IImportProgress {
public:
    TContactsProgressWindow(int Total, QWidget* CentreOn, int ShowAfterMillis, const QString& Title,
                            const QString& Caption);
    ~TContactsProgressWindow() override;
    bool Advance(int Done) override;
    bool EndRequested() const override;
    // The window, once shown.
    TFmProgress* Window() const { return Window_.get(); }

private:
    int Total_;
    QPointer<QWidget> CentreOn_;
    int ShowAfter_;
    QString Title_, Caption_;
    QElapsedTimer Started_, Painted_;
    std::unique_ptr<TFmProgress> Window_;
};

// The progress of an import of Total contacts ("Importing contacts: N of M").
class TImportProgressWindow : public TContactsProgressWindow {
public:
    TImportProgressWindow(int Total, QWidget* CentreOn, int ShowAfterMillis = 1000);
};

// The progress of an export of Total contacts ("Exporting contacts: N of
// M"); without CentreOn it shows in the middle of the screen.
class TExportProgressWindow : public TContactsProgressWindow {
public:
    TExportProgressWindow(int Total, QWidget* CentreOn, int ShowAfterMillis = 1000);
};

// Waits, the windows repainting, for work that runs on a thread of its own
// until Done gives true. Once the wait lasts ShowAfterMillis, a window with
// Caption, a moving bar and Cancel shows, modal to the program. Cancel (or
// closing the window) and Stopping giving true call Stop, once; the wait
// goes on until the work has stopped. True when Stop was called.
//
//   WaitShowingProgress(tr("Preparing ..."), [&] { return done; }, [&] { cancel(); });
bool WaitShowingProgress(const QString& Caption, const std::function<bool()>& Done, const std::function<void()>& Stop,
                         const std::function<bool()>& Stopping = {}, int ShowAfterMillis = 1000);

/*
 * Shows how far long work has come, driven from the calling thread in one of two ways. Work done
 * in a loop calls Advance between contacts, which creates, updates and removes the window and lets
 * events run; work on another thread is polled by WaitShowingProgress from a local event loop.
 * Cancel stops nothing by itself: it sets a flag on the window, which Advance or the poll reads
 * and turns into a false result or a call of Stop.
 */
#include "main/FormProgress.h"

#include "main/IntfMainWindow.h"

#include "forms/FormHelpers.h"
#include "base/Messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFmProgress::TFmProgress(QWidget* centreOn) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmProgress"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));
    BnCancel->hide();
    buttons->addWidget(BnCancel);
    layout->addLayout(buttons);
    connect(BnCancel, &QPushButton::clicked, this, [this] {
        Cancelled_ = true;
        BnCancel->setEnabled(false);
    });
    resize(300, 70);
    // geometry() is in screen coordinates for a top-level widget only, so centreOn must be one.
    // The 300 by 70 window has its centre at (149, 34); over a window centred at (500, 400) it
    // goes to (351, 366).
    if (centreOn) move(centreOn->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TranslateForm(this);
}

void TFmProgress::SetCaption(const QString& text) { Label1->setText(text); }
void TFmProgress::SetPosition(int value) { ProgressBar1->setValue(value); }
void TFmProgress::SetBusy() { ProgressBar1->setRange(0, 0); }

void TFmProgress::SetCancellable(bool Value) {
    BnCancel->setVisible(Value);
    // The button row needs more height once it is visible; the width grows to 360 but never
    // shrinks.
    if (Value) resize(qMax(width(), 360), sizeHint().height());
}

void TFmProgress::closeEvent(QCloseEvent* event) {
    // Closing a cancellable window cancels; the window goes when its work has stopped.
    if (BnCancel->isVisible()) {
        Cancelled_ = true;
        BnCancel->setEnabled(false);
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

TContactsProgressWindow::TContactsProgressWindow(int Total, QWidget* CentreOn, int ShowAfterMillis,
                                                 const QString& Title, const QString& Caption)
    : Total_(qMax(Total, 0)), CentreOn_(CentreOn), ShowAfter_(ShowAfterMillis), Title_(Title), Caption_(Caption) {
    Started_.start();
    Painted_.start();
}

TContactsProgressWindow::~TContactsProgressWindow() {
    // Window_ and the arrow cursor are set and dropped together, so a window still here means one
    // override cursor is left to take back.
    if (Window_) QApplication::restoreOverrideCursor();
}

bool TContactsProgressWindow::EndRequested() const {
    // CentreOn_ turns null when its widget is destroyed; without it, or under another kind of
    // window, no end is ever reported.
    const auto* main = dynamic_cast<const IMainWindow*>(CentreOn_ ? CentreOn_->window() : nullptr);
    return main && main->EndRequested();
}

bool TContactsProgressWindow::Advance(int Done) {
    // Without a QApplication there can be no widgets, so the work simply runs on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    // A termination request stops the work after the contact just
    // done, also before the window shows; the close of the program
    // follows once the work is through (CloseOnRequest).
    if (EndRequested()) return false;
    // The window goes with the work, before its summary shows: at the last
    // contact, and once Cancel has stopped it.
    const auto goOn = [this, Done] {
        // Read before the reset, since the flag goes with the window. A later call finds no window
        // and returns true again, so the caller must stop at the first false.
        const bool cancelled = Window_ && Window_->Cancelled();
        if (Window_ && (cancelled || Done >= Total_)) {
            Window_.reset();
            QApplication::restoreOverrideCursor();
        }
        return !cancelled;
    };
    const bool due = Painted_.elapsed() >= 40;
    // The first showing does not wait for the 40 ms step, and the last contact never opens a
    // window.
    if (!Window_ && Started_.elapsed() >= ShowAfter_ && Done < Total_) {
        Window_ = std::make_unique<TFmProgress>(CentreOn_ ? CentreOn_->window() : nullptr);
        Window_->setWindowTitle(Title_);
        Window_->SetCancellable(true);
        Window_->setWindowModality(Qt::ApplicationModal);
        Window_->show();
        // The hour-glass of the work would cover the Cancel button too.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    } else if (!due) {
        return goOn();
    }
    if (Window_) {
        Window_->SetCaption(Caption_.arg(Done).arg(Total_));
        // The product is taken in 64 bits, as Done * 100 overflows an int above some 21 million.
        // 50 of 2000 gives 2.
        Window_->SetPosition(Total_ > 0 ? int(qint64(Done) * 100 / Total_) : 100);
    }
    // Before the window shows, the program only repaints: a click meant for
    // the main window waits until the work is through.
    QCoreApplication::processEvents(Window_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Restarted after the events, so their handling does not use up the work's next 40 ms.
    Painted_.restart();
    return goOn();
}

TImportProgressWindow::TImportProgressWindow(int Total, QWidget* CentreOn, int ShowAfterMillis)
    : TContactsProgressWindow(Total, CentreOn, ShowAfterMillis, TranslateText(QStringLiteral("Import")),
                              TranslateText(QStringLiteral("Importing contacts: %1 of %2"))) {}

TExportProgressWindow::TExportProgressWindow(int Total, QWidget* CentreOn, int ShowAfterMillis)
    : TContactsProgressWindow(Total, CentreOn, ShowAfterMillis, TranslateText(QStringLiteral("Export")),
                              TranslateText(QStringLiteral("Exporting contacts: %1 of %2"))) {}

bool WaitShowingProgress(const QString& Caption, const std::function<bool()>& Done, const std::function<void()>& Stop,
                         const std::function<bool()>& Stopping, int ShowAfterMillis) {
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<TFmProgress> window;
    bool stopped = false;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        // Asked first, so work that has finished ends the wait even if Cancel was pressed since
        // the last look.
        if (Done()) return loop.quit();
        // The flag keeps Stop to one call and also keeps a window from opening after it; the loop
        // still runs until Done.
        if (!stopped && ((window && window->Cancelled()) || (Stopping && Stopping()))) {
            stopped = true;
            Stop();
        }
        if (!window && !stopped && waited.elapsed() >= ShowAfterMillis &&
            qobject_cast<QApplication*>(QCoreApplication::instance())) {
            window = std::make_unique<TFmProgress>(QApplication::activeWindow());
            window->setWindowTitle(QCoreApplication::applicationName());
            window->SetCaption(Caption);
            window->SetBusy();
            window->SetCancellable(true);
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
        }
    });
    look.start(50);
    // Work already finished skips the loop; otherwise its end is noticed at the next 50 ms look.
    if (!Done()) loop.exec();
    return stopped;
}

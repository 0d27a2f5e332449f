// The test's hand inside a program it runs: a Qt plug-in that the program
// loads when QT_QPA_GENERIC_PLUGINS names "velmorahand" (QT_PLUGIN_PATH
// pointing at the folder above generic/). It answers every message box the
// way a user would and writes what it saw to a log:
//   VELMORA_HAND_LOG          file that gets one line "program<TAB>text" per box
//   VELMORA_HAND_NO           a box whose text holds this is answered No
//   VELMORA_HAND_CLOSE_AFTER  once a box holding this was answered, the main
//                             windows are closed when the program next waits idle
//   VELMORA_HAND_KILL_AT      a box holding this is not answered: the program
//                             is killed (SIGKILL) while it shows, as a power
//                             loss would end it there
//   VELMORA_HAND_KILL_IMPORTED  a number n: a program with a main window is
//                             killed once the record of its import in the
//                             current directory counts n contacts committed (it
//                             looks every 5 ms, which the import lets run
//                             between two contacts)
//   VELMORA_HAND_TERM_IMPORTED  the same, but the program is sent SIGTERM
//                             (once), as a logout or a shutdown ends it
//   VELMORA_HAND_CLOSE_IDLE   the main windows are closed once they have been
//                             shown for a second without a box
//   VELMORA_HAND_WATCH        boxes are only logged, not answered: the test
//                             answers them with the keyboard on a desktop
// A kill is logged first, as "(killed ...)".
// (A .cc file, so that the test program's glob of *.cpp leaves it out.)

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

class TAnsweringHand : public QObject {
public:
    TAnsweringHand() {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &TAnsweringHand::Look);
        timer_.start();
        if (qEnvironmentVariableIsSet("VELMORA_HAND_KILL_IMPORTED") ||
            qEnvironmentVariableIsSet("VELMORA_HAND_TERM_IMPORTED")) {
            killTimer_.setInterval(5);
            connect(&killTimer_, &QTimer::timeout, this, &TAnsweringHand::LookAtImport);
            killTimer_.start();
        }
    }

private:
    void Log(const QString& text) {
        QFile log(qEnvironmentVariable("VELMORA_HAND_LOG"));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        QString line = QCoreApplication::applicationName() + u'\t' + text;
        line.replace(u'\n', u' ');
        log.write(line.toUtf8() + '\n');
    }

    void Kill(const QString& where) {
        Log(QStringLiteral("(killed ") + where + u')');
        ::kill(::getpid(), SIGKILL);
    }

    static bool MainWindowShown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return true;
        return false;
    }

    void LookAtImport() {
        if (!MainWindowShown()) return;
        QFile record(QStringLiteral(".velmora-import.ini"));
        if (!record.open(QIODevice::ReadOnly)) return;
        static const QRegularExpression done(QStringLiteral("(?m)^Done=(\\d+)"));
        const QRegularExpressionMatch match = done.match(QString::fromUtf8(record.readAll()));
        if (!match.hasMatch()) return;
        const QString where = QStringLiteral("after ") + match.captured(1) + QStringLiteral(" contacts were imported");
        if (qEnvironmentVariableIsSet("VELMORA_HAND_TERM_IMPORTED")) {
            if (match.captured(1).toInt() < qEnvironmentVariableIntValue("VELMORA_HAND_TERM_IMPORTED")) return;
            killTimer_.stop();
            Log(QStringLiteral("(sent SIGTERM ") + where + u')');
            ::kill(::getpid(), SIGTERM);
            return;
        }
        if (match.captured(1).toInt() >= qEnvironmentVariableIntValue("VELMORA_HAND_KILL_IMPORTED")) Kill(where);
    }

    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (qEnvironmentVariableIsSet("VELMORA_HAND_CLOSE_IDLE") && !done_) {
            idleLooks_ = QApplication::activeModalWidget() || !MainWindowShown() ? 0 : idleLooks_ + 1;
            if (idleLooks_ == 20) {
                done_ = true;
                Log(QStringLiteral("(closing the main window)"));
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<QMainWindow*>(w) && w->isVisible())
                        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            }
        }
        if (!box || box == answered_) return;
        answered_ = box;
        const QString text = box->text();
        Log(text);
        if (qEnvironmentVariableIsSet("VELMORA_HAND_WATCH")) return;
        const QString killAt = qEnvironmentVariable("VELMORA_HAND_KILL_AT");
        if (!killAt.isEmpty() && text.contains(killAt)) Kill(QStringLiteral("at that box"));
        const QString no = qEnvironmentVariable("VELMORA_HAND_NO");
        QAbstractButton* button = nullptr;
        if (!no.isEmpty() && text.contains(no)) button = box->button(QMessageBox::No);
        for (const auto which : {QMessageBox::Yes, QMessageBox::Ok})
            if (!button) button = box->button(which);
        if (!button) button = box->defaultButton();
        const QString closeAfter = qEnvironmentVariable("VELMORA_HAND_CLOSE_AFTER");
        if (!closeAfter.isEmpty() && text.contains(closeAfter) && !closing_) {
            closing_ = true;
            // The program waits for events only once the work the answer
            // started (a synchronous import) is done.
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                    &TAnsweringHand::CloseWhenIdle);
        }
        if (button) QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        else QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
    }

    void CloseWhenIdle() {
        if (QApplication::activeModalWidget() || done_) return;
        done_ = true;
        Log(QStringLiteral("(closing the main window)"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible())
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    }

    QTimer timer_;
    QTimer killTimer_;
    QPointer<QMessageBox> answered_;
    bool closing_ = false;
    bool done_ = false;
    int idleLooks_ = 0;
};

} // namespace

class TAnsweringHandPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "AnsweringHand.json")
public:
    QObject* create(const QString& key, const QString&) override {
        return key.compare(QLatin1String("velmorahand"), Qt::CaseInsensitive) == 0 ? new TAnsweringHand : nullptr;
    }
};

#include "AnsweringHand.moc"

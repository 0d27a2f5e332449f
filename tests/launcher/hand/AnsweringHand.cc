// The test's hand inside a program it runs: a Qt plug-in that the program
// loads when QT_QPA_GENERIC_PLUGINS names "velmorahand" (QT_PLUGIN_PATH
// pointing at the folder above generic/). It answers every message box the
// way a user would and writes what it saw to a log:
//   VELMORA_HAND_LOG          file that gets one line "program<TAB>text" per box
//   VELMORA_HAND_NO           a box whose text holds this is answered No
//   VELMORA_HAND_CLOSE_AFTER  once a box holding this was answered, the main
//                             windows are closed when the program next waits idle
// (A .cc file, so that the test program's glob of *.cpp leaves it out.)

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class TAnsweringHand : public QObject {
public:
    TAnsweringHand() {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &TAnsweringHand::Look);
        timer_.start();
    }

private:
    void Log(const QString& text) {
        QFile log(qEnvironmentVariable("VELMORA_HAND_LOG"));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        QString line = QCoreApplication::applicationName() + u'\t' + text;
        line.replace(u'\n', u' ');
        log.write(line.toUtf8() + '\n');
    }

    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered_) return;
        answered_ = box;
        const QString text = box->text();
        Log(text);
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
    QPointer<QMessageBox> answered_;
    bool closing_ = false;
    bool done_ = false;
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

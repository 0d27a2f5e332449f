// VelmoraProxy: starts the current edition on the book of the current
// directory, migrating a book of the legacy layout first.
#include "Proxy.h"

#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "base/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// The launcher's messages as message boxes.
class TMessageBoxPrompter : public IPrompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int) override {
        QMessageBox box;
        box.setWindowTitle(QStringLiteral("Velmora"));
        box.setText(text);
        box.setIcon(type == TMsgDlgType::mtConfirmation ? QMessageBox::Question
                    : type == TMsgDlgType::mtError      ? QMessageBox::Critical
                    : type == TMsgDlgType::mtWarning    ? QMessageBox::Warning
                                                        : QMessageBox::Information);
        QMessageBox::StandardButtons shown;
        if (buttons & mbYes) shown |= QMessageBox::Yes;
        if (buttons & mbNo) shown |= QMessageBox::No;
        if (buttons & mbOK) shown |= QMessageBox::Ok;
        if (buttons & mbCancel) shown |= QMessageBox::Cancel;
        box.setStandardButtons(shown ? shown : QMessageBox::Ok);
        switch (box.exec()) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Ok: return mrOk;
        default: return mrCancel;
        }
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(const QString&, const QString&) override { return {}; }
};

// Without a display the messages go to the terminal and questions take
// their safe answer (No), as no one can see them.
class TConsolePrompter : public TMessageBoxPrompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, int) override {
        std::fprintf(stderr, "VelmoraProxy: %s\n", text.toLocal8Bit().constData());
        if (buttons & mbNo) return mrNo;
        return (buttons & mbOK) ? mrOk : mrCancel;
    }
};

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The threads the application starts leave both signals to the main
    // thread (TerminationSignals.h).
    TTerminationSignals::BlockInThisThread();
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<IPrompter> prompter;
    if (DisplayNamed()) {
        app = std::make_unique<QApplication>(argc, argv);
        prompter = std::make_unique<TMessageBoxPrompter>();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
        prompter = std::make_unique<TConsolePrompter>();
    }
    SetPrompter(prompter.get());
    TProxy proxy(QCoreApplication::applicationDirPath());
    // SIGTERM and SIGINT end the launcher at once: the message that is open
    // goes, and so does the program it waits for; whatever holds it up, it
    // ends kProxyEndingMs after the request.
    TTerminationSignals termination;
    termination.SetDeadline(kProxyEndingMs);
    termination.SetOnRequest([&proxy](int signal) {
        proxy.RequestEnd(signal);
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            // reject(), not close(): a box without a Cancel button ignores
            // being closed.
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
    proxy.OtherCopyRuns = [] { return TSingleInstance::Listening(TSingleInstance::DefaultServerName()); };
    proxy.Attach = [&termination](const std::function<bool()>& attach) { return termination.WhileAttaching(attach); };
    TTerminationSignals::UnblockInThisThread();
    const int status = proxy.LauncherMain(QCoreApplication::arguments().mid(1));
    SetPrompter(nullptr);
    return status;
}

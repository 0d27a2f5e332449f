#include "app/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <utility>

namespace {

const std::pair<TMsgDlgBtn, QMessageBox::StandardButton> kButtons[] = {
    {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},         {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

int ModalResultOf(int button) {
    switch (button) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    default: return mrCancel;
    }
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

QString StartFolder(const QString& folder, const QString& name = {}) {
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    return name.isEmpty() ? dir : QDir(dir).filePath(name);
}

}  // namespace

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // A lone title without patterns shows everything.
    if (filters.isEmpty() && !filter.isEmpty()) filters << filter;
    return filters.join(QStringLiteral(";;"));
}

Qt::WindowFlags MessageBoxFlags() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

QWidget* TQtPrompter::Parent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

int TQtPrompter::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    QMessageBox box(IconOf(type), QCoreApplication::applicationName(), text, QMessageBox::NoButton, Parent());
    // Messages quote data values: markup in one is shown as typed (a picture
    // it names is not read).
    box.setTextFormat(Qt::PlainText);
    // A question is answered, not minimised or maximised: its title bar has a close button only.
    box.setWindowFlags(MessageBoxFlags());
    for (const auto& [flag, button] : kButtons)
        if (buttons & flag) box.addButton(button);
    if (buttons == 0) box.addButton(QMessageBox::Ok);
    // Escape answers Cancel where the box has it. A box without one is not
    // answered by Escape either: it gives Cancel, as a closed box does, and
    // never No ("No" to "Do you want to save contact?" gives the edits up).
    if (buttons & mbCancel) box.setEscapeButton(QMessageBox::Cancel);
    else if (box.buttons().size() > 1) {
        QAbstractButton* unanswered = box.addButton(QMessageBox::Cancel);
        unanswered->hide();
        box.setEscapeButton(unanswered);
    }
    // A box whose window is closed (its title bar's close, or the program's
    // end closing what is open) is not answered: it gives Cancel, never the
    // button its close would otherwise stand for. "No" to "Do you want to
    // save contact?" gives the edits up, which a close must not do.
    bool answered = false;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&answered] { answered = true; });
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return answered && clicked ? ModalResultOf(box.standardButton(clicked)) : mrCancel;
}

bool TQtPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) {
    bool ok = false;
    const QString entered = QInputDialog::getText(Parent(), caption, prompt,
                                                  masked ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok) value = entered;
    return ok;
}

QString TQtPrompter::OpenFileName(const QString& caption, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(Parent(), caption, StartFolder(folder), QtFileFilter(filter));
}

QString TQtPrompter::SaveFileName(const QString& caption, const QString& filter, const QString& folder,
                                  const QString& defaultName) {
    return QFileDialog::getSaveFileName(Parent(), caption, StartFolder(folder, defaultName), QtFileFilter(filter));
}

QString TQtPrompter::BrowseFolder(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(Parent(), caption, StartFolder(folder));
}

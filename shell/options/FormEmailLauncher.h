#pragma once
// The e-mail launcher: a small tool window on top of the others that collects
// recipients in three lists (To, CC, BCC) while the user works in the contact
// lists, then starts one new message with them in the desktop's mail program,
// Outlook, Thunderbird or whatever opens a "mailto:" link. The form factory
// makes it on first use and fills it (EmailLauncherAddTo/Cc/Bcc); closing it
// frees it and loses the lists.
//
//   auto* launcher = new TFmEmailLauncher;  launcher->SetMailData(MailData);  launcher->show();
//   launcher->AddCc(QStringLiteral("Ann Lee <ann@example.org>"));   // the CC page, row 0
//   launcher->findChild<QPushButton*>("BnThunderbird")->click();

#include "launch/MailDataMod.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;
class QTabWidget;

class TFmEmailLauncher : public QWidget {
    Q_OBJECT
public:
    explicit TFmEmailLauncher(QWidget* parent = nullptr);

    // Shows the page of the list and appends Text; the new entry's 0-based row.
    int AddTo(const QString& Text);
    int AddCc(const QString& Text);
    int AddBcc(const QString& Text);
    // The mail module the buttons send with (the program's MailData when none is set).
    void SetMailData(TMailDataMod* MailModule) { MailData_ = MailModule; }

    QStringList ToList() const;
    QStringList CcList() const;
    QStringList BccList() const;

    // The buttons.
    void BnEmailClick();
    void BnOutlookClick();
    void BnThunderbirdClick();
    void BnGmailClick();
    void BnClearClick();

private:
    void FormCreate();
    int AddEntry(int Page, QListWidget* List, const QString& Text);
    TMailDataMod& Mail();
    // Runs a button's work; a failure is shown as the program shows any unhandled one.
    void Guarded(void (TFmEmailLauncher::*Click)());

    QTabWidget* PageControl1 = nullptr;
    QListWidget* Edto = nullptr;
    QListWidget* EdCC = nullptr;
    QListWidget* EdBcc = nullptr;
    QPushButton* BnEmail = nullptr;
    QPushButton* BnOutlook = nullptr;
    QPushButton* BnThunderbird = nullptr;
    QPushButton* BnGmail = nullptr;
    QPushButton* BnClear = nullptr;
    QPushButton* BnClose = nullptr;
    // Read once, when the window is made.
    QString ThunderbirdPath;
    QPointer<TMailDataMod> MailData_;
    TMailDataMod* OwnMail = nullptr;
};

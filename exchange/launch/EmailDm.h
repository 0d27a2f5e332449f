#pragma once
// The program's mail module: what TMailDataMod sends, plus adding recipients
// to the message open in Outlook. One instance is created at start-up and
// serves every e-mail command. Where Outlook is not available (always on this
// platform) the add operations raise "No current mail item is available.
// Please create an Email item.", which the caller shows.
//
//   TEmailDm* mail = new TEmailDm(app);          // at start-up, handed to the main window
//   mail->AddCc(CurrentName, CurrentActionValue);

#include "launch/MailDataMod.h"

class TEmailDm : public TMailDataMod {
    Q_OBJECT
public:
    explicit TEmailDm(QObject* owner = nullptr);
    ~TEmailDm() override;

    // The message open in Outlook, or a new empty one; shown.
    IOutlookMailItem& GetCurrentMailItem();
    // Name + "<" + Address + ">" as a recipient of the current message; a To
    // recipient is left unresolved, CC and BCC recipients are resolved.
    void AddTo(const QString& Name, const QString& Address);
    void AddCc(const QString& Name, const QString& Address);
    void AddBcc(const QString& Name, const QString& Address);

private:
    void AddRecipient(const QString& Name, const QString& Address, int Type, bool Resolve);
};

// The program's mail module, made at start-up; nullptr before and after.
extern TEmailDm* MailData;

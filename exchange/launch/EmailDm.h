#pragma once
// The program's mail module: what TMailDataMod sends, plus adding recipients
// to the message open in Outlook. One instance is created at start-up and
// serves every e-mail command. Where this system has no Outlook (always on
// this platform) the add operations say so (kNoOutlookToAddToText) and add
// nothing; where Outlook fails they raise "No current mail item is
// available. Please create an Email item.", which the caller shows.
//
//   TEmailDm* mail = new TEmailDm(app);          // at start-up, handed to the main window
//   if (!mail->AddCc(CurrentName, CurrentActionValue)) return;   // said already

#include "launch/MailDataMod.h"

// What the commands that add to Outlook's open message say on this system.
inline constexpr const char* kNoOutlookToAddToText =
    "Microsoft Outlook is not available on this system: addresses cannot be added to its open message. Choose "
    "another e-mail program in the options.";

class TEmailDm : public TMailDataMod {
    Q_OBJECT
public:
    explicit TEmailDm(QObject* owner = nullptr);
    ~TEmailDm() override;

    // The message open in Outlook, or a new empty one; shown.
    IOutlookMailItem& GetCurrentMailItem();
    // Name + "<" + Address + ">" as a recipient of the current message; a To
    // recipient is left unresolved, CC and BCC recipients are resolved.
    // False, after saying so, where this system has no Outlook.
    bool AddTo(const QString& Name, const QString& Address);
    bool AddCc(const QString& Name, const QString& Address);
    bool AddBcc(const QString& Name, const QString& Address);

private:
    bool AddRecipient(const QString& Name, const QString& Address, int Type, bool Resolve);
};

// The program's mail module, made at start-up; nullptr before and after.
extern TEmailDm* MailData;

#pragma once
// Skype calls and chats for the main window's call and chat commands, through
// the desktop's program for "skype:" links ("callto:" for a call where
// nothing opens skype: links). The links are opened as the launcher opens
// every link, without holding the window: whether a program took one is
// known when the desktop's opener ends. One agent serves the program,
// SkypeAgent(). Where no program takes the link, nothing is said. The legacy
// edition has the agent say so instead (SetReportFailures): a missing client
// is then told in a box (kSkypeMissingText), and a target that holds a line
// break or NUL raises EAppError, which its commands show.
//
//   const QString target = SkypeCallTarget(CurrentActionValue, StationSettings->SkypePhonePrefix);
//   if (!target.isEmpty()) SkypeAgent().PlaceCall(target);
//   SkypeAgent().OpenChat(CurrentActionValue);

#include <QObject>
#include <QString>

// The characters "0" to "9" of Text, in their order.
QString DigitsOnly(const QString& Text);

// What the call command calls for a field value: nothing for an empty value;
// for a value that begins with a digit, Prefix followed by its digits alone (a
// telephone number); any other value unchanged (a Skype name).
QString SkypeCallTarget(const QString& Value, const QString& Prefix);

class TSkypeAgent : public QObject {
    Q_OBJECT
public:
    explicit TSkypeAgent(QObject* owner = nullptr);

    // "skype:<target>?call", then "callto:<target>" where nothing opens the
    // first; the target percent-encoded. False for an empty target and where
    // nothing could be started; true once the desktop's opener has the link.
    bool PlaceCall(const QString& Target);
    // "skype:<user>?chat".
    bool OpenChat(const QString& UserName);
    // Off (the default): nothing is said where no program takes the link.
    // On: the box kSkypeMissingText then, and EAppError for a target with
    // CR, LF or NUL, before anything is started.
    void SetReportFailures(bool Report) { ReportFailures = Report; }

    // The URIs opened, for a target as the caller gives it.
    static QString CallUri(const QString& Target);
    static QString CalltoUri(const QString& Target);
    static QString ChatUri(const QString& UserName);

private:
    // Raises for an unusable target when failures are reported.
    void CheckTarget(const QString& Target) const;
    // What is done where no program takes the link.
    void Missing() const;
    bool ReportFailures = false;
};

// The report of a desktop without a Skype client.
extern const char* const kSkypeMissingText;

// The program's one Skype agent, created on first use and owned by the application.
TSkypeAgent& SkypeAgent();

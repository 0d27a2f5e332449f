#pragma once
// Questions and messages that core code puts to the user. The shell answers
// them with Qt widgets; tests answer them from a script.

#include <QString>
#include <QStringList>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
};
using TMsgDlgButtons = int;

// Results of modal dialogs, numbered as the windowing layer numbers them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class IPrompter {
public:
    virtual ~IPrompter() = default;
    // A modal message box; returns the modal result of the pressed button.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) = 0;
    // A one-line input box; false when cancelled. Masked entries are passwords.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) = 0;
    // File dialogs; an empty result means cancelled. filter is "Title|*.a;*.b|...".
    virtual QString OpenFileName(const QString& caption, const QString& filter, const QString& folder) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& filter, const QString& folder,
                                 const QString& defaultName) = 0;
    virtual QString BrowseFolder(const QString& caption, const QString& folder) = 0;
};

// The prompter in force; without one installed, a silent prompter answers
// every question with Cancel (or No) and shows nothing.
IPrompter& Prompter();
// Installs a prompter (not owned); nullptr restores the silent one.
void SetPrompter(IPrompter* prompter);

#pragma once
// The program's messages to the user: translation through the catalogue, the
// message box through the prompter in force, and the shared report of a
// failed database operation.
//
//   ShowMessageDlg(TranslateText(QStringLiteral("Saved.")), TMsgDlgType::mtInformation, mbOK);
//   catch (const Exception& e) { ReportFailure(e, QStringLiteral(" while adding category.")); }

#include "base/Exceptions.h"
#include "base/Prompter.h"

#include <QString>

// The text's translation from the catalogue; the text itself when there is none.
QString TranslateText(const QString& text);
// A modal message box with the given type and buttons; returns the modal result.
int ShowMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// The shared report of a failed database operation: "class name--message"
// followed by the translated phrase that names the operation.
QString FailureReport(const Exception& e, const QString& phrase);
// Shows FailureReport as a warning box.
void ReportFailure(const Exception& e, const QString& phrase);

/*
 * Opens the connection of a data module and tells the user when that fails. ConnectShowingFailure
 * tries in a loop that goes round again only after AskRefusedLoginAgain has put a new login on the
 * module; success, a cancel or another kind of failure ends it. ColumnText is a separate helper
 * that reads through the module's shared query.
 */
#include "db/ConnectionReport.h"

#include "base/MessageText.h"
#include "base/Messages.h"
#include "settings/Credentials.h"

QString ConnectionFailureText(const Exception& e, const QString& databasePath) {
    return ExceptionReport(e) + TranslateText(QStringLiteral("  while connecting to db server ") + databasePath);
}

bool AskRefusedLoginAgain(TDataModAbstract& dm) {
    QString host, path;
    // Only the host is used below, to name the server in the messages.
    ServerLogin(dm.DatabaseName, dm.HostName(), host, path);
    ShowMessageDlg(TranslateText(QStringLiteral("The database server %1 did not accept the user name or the password. "
                                                "Please enter them again."))
                       .arg(QuotedValue(host)),
                   TMsgDlgType::mtWarning, mbOK);
    QString user = dm.User().isEmpty() ? DefaultUserName() : dm.User();
    QString password;
    // Cancelling the name skips the password question. Nothing is set on dm until both are
    // answered, so a cancel at either leaves the earlier login in place.
    if (!Prompter().InputQuery(QStringLiteral("Login name to the database"),
                               TranslateText(QStringLiteral("The user name on the database server %1")).arg(QuotedValue(host)),
                               user, false) ||
        !Prompter().InputQuery(QStringLiteral("Login password to the database"),
                               TranslateText(QStringLiteral("The password of %1 on the database server %2"))
                                   .arg(QuotedValue(user), QuotedValue(host)),
                               password, true))
        return false;
    // Blanks around the user name are dropped, but the password is kept exactly as typed.
    dm.SetUser(user.trimmed());
    dm.SetPassword(password);
    return true;
}

bool ConnectShowingFailure(TDataModAbstract& dm) {
    for (;;) {
        try {
            dm.OpenConnection();
            return true;
        } catch (const Exception& e) {
            // A refused login is the user's to mend; the locate question is for a missing book.
            if (dm.LastConnectFailure() == EDatabaseError::Kind::LoginRefused) {
                // The next round opens the connection with the login just set.
                if (AskRefusedLoginAgain(dm)) continue;
                return false;
            }
            ShowMessageDlg(BoundedMessage(ConnectionFailureText(e, dm.DatabaseName)), TMsgDlgType::mtError, mbOK);
            return false;
        }
    }
}

QString ColumnText(TDataModAbstract& dm, const QString& sql, const QString& column) {
    // This replaces what QryRead was reading, so a caller must not be in the middle of its rows.
    // Rows "a" and "b" give "a\r\nb\r\n"; no rows give an empty text.
    dm.OpenRead(sql);
    QString text;
    for (dm.QryRead->First(); !dm.QryRead->Eof(); dm.QryRead->Next())
        text += dm.QryRead->FieldByName(column).AsString() + QStringLiteral("\r\n");
    return text;
}

#include "db/ConnectionReport.h"

#include "base/MessageText.h"
#include "base/Messages.h"

QString ConnectionFailureText(const Exception& e, const QString& databasePath) {
    return ExceptionReport(e) + TranslateText(QStringLiteral("  while connecting to db server ") + databasePath);
}

bool ConnectShowingFailure(TDataModAbstract& dm) {
    try {
        dm.OpenConnection();
        return true;
    } catch (const Exception& e) {
        ShowMessageDlg(BoundedMessage(ConnectionFailureText(e, dm.DatabaseName)), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

QString ColumnText(TDataModAbstract& dm, const QString& sql, const QString& column) {
    dm.OpenRead(sql);
    QString text;
    for (dm.QryRead->First(); !dm.QryRead->Eof(); dm.QryRead->Next())
        text += dm.QryRead->FieldByName(column).AsString() + QStringLiteral("\r\n");
    return text;
}

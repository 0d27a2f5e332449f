#include "data/DmG.h"

#include "settings/GlobalVar.h"
#include "base/MessageText.h"

#include <libintl.h>

TGDm* GDm = nullptr;

QString TranslateText(const QString& text) {
    if (text.isEmpty()) return text;
    const QByteArray utf8 = text.toUtf8();
    const char* translated = gettext(utf8.constData());
    if (translated == utf8.constData()) return text;
    return QString::fromUtf8(translated);
}

int ShowMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return Prompter().MessageDlg(text, type, buttons, helpContext);
}

int Utf8CharSize(const QString& text) {
    if (text.isEmpty()) return 0;
    const char16_t c = text[0].unicode();
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (QChar::isHighSurrogate(c)) return 4;
    return 3;
}

QByteArray GetUtf8Initial(const QByteArray& utf8) {
    if (utf8.isEmpty()) return {};
    const int size = Utf8CharSize(QString::fromUtf8(utf8));
    QByteArray head = utf8.left(size);
    if (size == 1) head = head.toUpper();
    return head;
}

QString GetNameInitial(const QString& name) {
    if (name.isEmpty()) return {};
    if (name[0].unicode() < 0x80) return name.left(1).toUpper();
    if (name[0].isHighSurrogate() && name.size() > 1) return name.left(2);
    return name.left(1);
}

QString FailureReport(const Exception& e, const QString& phrase) {
    // Error texts carry values (a database quotes the key it refused).
    return BoundedMessage(ExceptionReport(e)) + TranslateText(phrase);
}

void ReportFailure(const Exception& e, const QString& phrase) {
    ShowMessageDlg(FailureReport(e, phrase), TMsgDlgType::mtWarning, mbOK);
}

// ---- TStoredProcedure

void TStoredProcedure::ExecProc() {
    QStringList marks;
    for (qsizetype i = 0; i < values_.size(); ++i) marks << QStringLiteral("?");
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + name_;
    if (!marks.isEmpty()) sql += QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + u')';
    resultNames_.clear();
    resultValues_.clear();
    if (results_.isEmpty()) {
        // The driver cannot fetch from a procedure without outputs.
        dm_.ExecSql(sql, values_);
        return;
    }
    auto q = dm_.OpenQuery(sql, values_);
    resultNames_ = q->FieldNames();
    resultValues_.clear();
    for (int i = 0; i < q->FieldCount(); ++i) resultValues_ << q->Fields(i).Value();
}

QVariant TStoredProcedure::GetParamValue(const QString& name) const {
    for (qsizetype i = 0; i < resultNames_.size(); ++i)
        if (resultNames_[i].compare(name, Qt::CaseInsensitive) == 0) return resultValues_[i];
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return values_[i];
    return {};
}

// ---- TGDm

TGDm::TGDm(QObject* parent)
    : TDataModAbstract(parent),
      QryValidateRules(NewQuery()),
      QryFieldList(NewQuery()),
      QryPredefinedSections(NewQuery()),
      QryPredefinedSection(NewQuery()),
      QryPredefinedFields(NewQuery()),
      QryRelationships(NewQuery()),
      QrySearchContacts(NewQuery()),
      QryPeopleReport(NewQuery()),
      QryBasic2(NewQuery()) {
    TheSQLProcessor.DelimiterType = TDelimiterType::SetTerm;
    SetProtocol(QStringLiteral("firebird-2.1"));
    QryValidateRules->SetSql(QStringLiteral("select * from PredefinedFields"));
    QryFieldList->SetSql(QStringLiteral("select FieldName from PredefinedFields order by FieldName"));
    QryPredefinedFields->SetSql(QStringLiteral("select * from PredefinedFields order by fieldname"));
    QryRelationships->SetSql(
        QStringLiteral("select distinct Relationship from ContactsRelationships order by Relationship"));
}

TGDm::~TGDm() {
    if (GDm == this) GDm = nullptr;
}

bool TGDm::Connect() {
    try {
        OpenConnection();
        return true;
    } catch (const Exception& e) {
        const QString text =
            ExceptionReport(e) + TranslateText(QStringLiteral("  while connecting to db server ") + DatabaseName);
        ShowMessageDlg(text, TMsgDlgType::mtError, mbOK);
        return false;
    }
}

void TGDm::CopyPreferences(const TStationSettings& settings) {
    SetLevelMask(settings.LevelMask);
    SetListBySurname(settings.ListBySurname);
    SetCodePage(int(settings.AnsiCodePage));
    SetBirthdayDateFormat(settings.GetDateDisplayFormat());
    SetEnableSyncLog(settings.EnableSyncLog);
}

void TGDm::LoadCachedLists() {
    LoadPredefinedFieldNames();
    QryValidateRules->Close();
    QryValidateRules->Open();
    LoadSurnames();
}

void TGDm::LoadSurnames() {
    OpenRead(QStringLiteral("select surname from surnames "));
    Surnames.clear();
    for (QryRead->First(); !QryRead->Eof(); QryRead->Next()) Surnames << QryRead->FieldByName(QStringLiteral("surname")).AsString();
}

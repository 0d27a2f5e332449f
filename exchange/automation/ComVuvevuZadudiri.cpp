#include "automation/ComVuvevuZadudiri.h"

#include "automation/ComChangeLogReader.h"
#include "automation/ComServer.h"
#include "automation/ComSyncFacade.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Prompter.h"
#include "data/DmG.h"
#include "db/IdList.h"
#include "xml/XmlToContacts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QTimer>

namespace {
const QString kLineEnd = QStringLiteral("\r\n");

// The longest text an argument may be: the address book stores none longer
// (a field value holds 700 characters, a field path two names of 100), only
// notes and change logs, which have limits of their own.
constexpr qsizetype kLongestText = 1024;
constexpr qsizetype kLongestNotes = 1 << 20;
constexpr qsizetype kLongestChangeLog = 64 << 20;

qsizetype LongestArgument(const QString& Method) {
    if (Method == QLatin1String("SetNotes")) return kLongestNotes;
    if (Method == QLatin1String("UpdateVlWithChangeLogXML")) return kLongestChangeLog;
    return kLongestText;
}
}

TVuvevuZadudiri::TVuvevuZadudiri(std::function<TGDm*()> dataModule, std::function<IVuvevuZadudiriHost*()> host)
    : dataModule_(std::move(dataModule)), host_(std::move(host)) {}

TGDm& TVuvevuZadudiri::Dm() const {
    TGDm* dm = dataModule_ ? dataModule_() : nullptr;
    if (!dm || !dm->Connected()) throw EAppError(QStringLiteral("The address book is not open yet."));
    return *dm;
}

IVuvevuZadudiriHost& TVuvevuZadudiri::Host() const {
    IVuvevuZadudiriHost* host = host_ ? host_() : nullptr;
    if (!host) throw EAppError(QStringLiteral("The main window of the address book is not open yet."));
    return *host;
}

qint64 TVuvevuZadudiri::CursorEntry(int Idx) const {
    const QStringList& ids = Dm().CursorIds();
    if (Idx < 0 || Idx >= ids.size())
        throw EAppError(QStringLiteral("List index out of bounds (%1)").arg(Idx));
    return ParseId(ids[Idx]);
}

void TVuvevuZadudiri::OpenEditor(qint64 Id) {
    bool isCompany = false;
    if (!Dm().GetIsCompany(Id, isCompany)) return;
    if (isCompany)
        Host().ShowCompany(Id);
    else
        Host().ShowPerson(Id);
}

int TVuvevuZadudiri::GetSelectedPeopleCount() { return Host().GetSelectedPeopleCount(); }
void TVuvevuZadudiri::ShowVl() { Host().ShowApplication(); }
int TVuvevuZadudiri::GetPeopleCount() { return Dm().GetPeopleCount(); }
int TVuvevuZadudiri::GetListedPeopleCount() { return Host().GetListedPeopleCount(); }
QString TVuvevuZadudiri::GetName() { return Dm().GetName(); }
QString TVuvevuZadudiri::GetField(const QString& Field) { return Dm().GetField(Field); }
void TVuvevuZadudiri::LocatePeople(int Idx) { Dm().LocatePeople(Idx); }
QString TVuvevuZadudiri::GetNotes() { return Dm().GetNotes(); }
qint64 TVuvevuZadudiri::CreateContact(const QString& n) {
    // A name of blanks and control characters only names nobody.
    if (IsNoName(n))
        throw EAppError(QStringLiteral("CreateContact needs a name; the text given is empty or holds only blanks and "
                                       "control characters."));
    return Dm().CreateContact(n);
}
bool TVuvevuZadudiri::FindName(const QString& n) { return Dm().FindName(n) >= 0; }
void TVuvevuZadudiri::SetField(const QString& FieldName, const QString& FieldValue) {
    Dm().SetField(FieldName, FieldValue);
}
void TVuvevuZadudiri::SetNotes(const QString& v) { Dm().SetNotes(v); }
void TVuvevuZadudiri::RestoreVl() { Host().RestoreApplication(); }
void TVuvevuZadudiri::MinimizeVl() { Host().MinimizeApplication(); }
void TVuvevuZadudiri::RefreshVlNav() { Host().RefreshNavigators(); }
void TVuvevuZadudiri::ClearPeopleEdit() { Host().ClearPeopleEdit(); }
int TVuvevuZadudiri::FindContactsByField(const QString& FieldName, const QString& FieldValue) {
    return Dm().FindContactsByField(FieldName, FieldValue);
}
int TVuvevuZadudiri::FindContactsByName(const QString& AName) { return Dm().FindContactsByName(AName); }
int TVuvevuZadudiri::GetCompaniesCount() { return Dm().GetCompaniesCount(); }
int TVuvevuZadudiri::GetSelectedCompaniesCount() { return Host().GetSelectedCompaniesCount(); }
int TVuvevuZadudiri::GetListedCompaniesCount() { return Host().GetListedCompaniesCount(); }
QString TVuvevuZadudiri::GetSelectedContactsEmails() { return Host().GetContactsEmails(true, QStringLiteral(";")); }
QString TVuvevuZadudiri::GetListedContactsEmails() { return Host().GetContactsEmails(false, QStringLiteral(";")); }
void TVuvevuZadudiri::BeginCategories() { Host().BeginCategories(); }
void TVuvevuZadudiri::EndCategories() { Host().EndCategories(); }
QString TVuvevuZadudiri::GetPredefinedFields() { return Dm().GetPredefinedFields(); }
QString TVuvevuZadudiri::GetExistingFields() { return Dm().GetExistingFields(); }
QString TVuvevuZadudiri::GetPredefinedSectionNames() { return Dm().GetPredefinedSectionNames(); }
QString TVuvevuZadudiri::GetExistingSectionNames() {
    return Dm().GetColumnText(QStringLiteral("select distinct Name from Sections order by Name"),
                              QStringLiteral("Name"));
}
void TVuvevuZadudiri::BeginCompanies() { Dm().SetCompanyMode(true); }
void TVuvevuZadudiri::EndCompanies() { Dm().SetCompanyMode(false); }
void TVuvevuZadudiri::ClearCompanyEdit() { Host().ClearCompanyEdit(); }

void TVuvevuZadudiri::ShowContact(int Idx) {
    if (Host().IsShowInProgress()) {
        Host().SetDeferredShowIndex(Idx);
        return;
    }
    OpenEditor(CursorEntry(Idx));
}

int TVuvevuZadudiri::FindContactsByPhone(const QString& Phone) { return Dm().FindContactsByPhone(Phone); }
int TVuvevuZadudiri::FindContactsByEmail(const QString& Email) { return Dm().FindContactsByEmail(Email); }

void TVuvevuZadudiri::ViewContact(qint64 ID) {
    if (Host().IsShowInProgress()) {
        Host().SetDeferredViewId(ID);
        return;
    }
    OpenEditor(ID);
}

QString TVuvevuZadudiri::GetIds() { return Dm().CursorIds().join(u','); }

int TVuvevuZadudiri::FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) {
    TGDm& dm = Dm();
    const QString dateFormat = dm.Options().BirthdayDateFormat;
    const int count = dm.LoadCursorIds(dm.OpenQuery(
        QStringLiteral("select People.ID from SectionFields, People where People.Id=SectionFields.ContactId and "
                       "bit_and(LevelBit, ?)> 0 and "
                       "IsCompany=0 and FieldName=? and "
                       "fud_birthdaybetween(fud_pchartodate(?, FieldValue), ?, ?)=0"),
        {dm.Options().LevelMask, FieldName, dateFormat, DateBegin.toString(QStringLiteral("yyyy-MM-dd")),
         DateEnd.toString(QStringLiteral("yyyy-MM-dd"))}));
    if (IVuvevuZadudiriHost* host = host_ ? host_() : nullptr) host->SearchContactsByDate(FieldName, DateBegin, DateEnd);
    return count;
}

void TVuvevuZadudiri::QuickViewContact(qint64 ID) { Host().QuickViewContact(ID); }
int TVuvevuZadudiri::FindContactsByFieldType(const QString& FieldType, const QString& FieldValue) {
    return Dm().FindContactsByFieldType(FieldType, FieldValue);
}
int TVuvevuZadudiri::FindContactsByFieldAction(const QString& FieldAction, const QString& FieldValue) {
    return Dm().FindContactsByFieldAction(FieldAction, FieldValue);
}
QString TVuvevuZadudiri::GetContactHTML(qint64 ID) { return Host().GetContactHtml(ID); }
void TVuvevuZadudiri::DoAction(const QString& Action, const QString& Value) { Host().DoAction(Action, Value); }
qint64 TVuvevuZadudiri::GetContactID(int Idx) { return CursorEntry(Idx); }
int TVuvevuZadudiri::SearchBirthdays(const QString& command) { return Host().SearchBirthdaysByPeriod(command); }
int TVuvevuZadudiri::SearchBirthdaysBetween(int m1, int d1, int m2, int d2) {
    const auto month = [](int m) { return m >= 1 && m <= 12; };
    const auto day = [](int d) { return d >= 1 && d <= 31; };
    if (!month(m1) || !day(d1) || !month(m2) || !day(d2))
        throw EAppError(QStringLiteral("SearchBirthdaysBetween takes months from 1 to 12 and days from 1 to 31 "
                                       "(given: month %1 day %2 to month %3 day %4).")
                            .arg(m1)
                            .arg(d1)
                            .arg(m2)
                            .arg(d2));
    return Host().SearchBirthdaysBetween(m1, d1, m2, d2);
}

QString TVuvevuZadudiri::GetChangeLogXML(const QDateTime& lastAnchor) {
    return TSyncFacade::GetChangeLogXML(Dm(), lastAnchor);
}

TSyncAnswer TVuvevuZadudiri::UpdateVlWithChangeLogXML(const QString& xml) {
    TSyncFacade facade(Dm());
    TSyncAnswer answer;
    for (const QString& pair : facade.UpdateWithChangeLogXML(xml)) answer.Pairs += pair + kLineEnd;
    answer.ErrorMsg = facade.GetErrorMessages();
    answer.AddedNames = facade.GetAddedNames();
    answer.UpdatedNames = facade.GetUpdatedNames();
    answer.DeletedNames = facade.GetDeletedNames();
    return answer;
}

void TVuvevuZadudiri::ClearDeleteLog() { TSyncFacade::ClearDeleteLog(Dm()); }

bool TVuvevuZadudiri::BeginSync(const QString&) {
    if (!Dm().Options().EnableSyncLog) return false;
    ClearPeopleEdit();
    ClearCompanyEdit();
    RefreshVlNav();
    MinimizeVl();
    return true;
}

void TVuvevuZadudiri::EndSync(const QString&) {
    RestoreVl();
    RefreshVlNav();
}

QString TVuvevuZadudiri::GetContactName(const QString& localID) {
    bool number = false;
    localID.trimmed().toLongLong(&number);
    if (!number) throw EAppError(QStringLiteral("%1 is not a valid id").arg(QuotedValue(localID)));
    return Dm().GetContactName(ParseId(localID));
}

bool TVuvevuZadudiri::DeleteAllContacts() {
    TGDm& dm = Dm();
    if (Prompter().MessageDlg(
            QStringLiteral("Being asked to delete all contacts in local database, do you approve?"),
            TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) != mrYes)
        return false;
    dm.DeleteAllContacts();
    dm.ClearDeletionLogs();
    return true;
}

// ---- On the bus

TVuvevuZadudiriBus::TVuvevuZadudiriBus(TVuvevuZadudiri object, QObject* parent)
    : QObject(parent), object_(std::move(object)) {}

bool TVuvevuZadudiriBus::Admit() {
    if (!calledFromDBus()) return true;
    const QString caller = message().service();
    auto known = admitted_.find(caller);
    if (known == admitted_.end()) {
        const bool ours = uidOf_ ? CallerIsOurUser(uidOf_, caller) : CallerIsOurUser(connection(), caller);
        known = admitted_.insert(caller, ours);
    }
    if (!*known) {
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("The address book serves only programs of its own user."));
        return false;
    }
    // A text longer than any the address book keeps is refused before it is read.
    const qsizetype longest = LongestArgument(message().member());
    for (const QVariant& argument : message().arguments())
        if (argument.metaType().id() == QMetaType::QString && argument.toString().size() > longest) {
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("An argument of %1 is %2 characters long; the address book keeps no text "
                                          "longer than %3 characters there.")
                               .arg(message().member())
                               .arg(argument.toString().size())
                               .arg(longest));
            return false;
        }
    if (busy_ ? busy_() : TXmlToContacts::ImportRunning()) {
        sendErrorReply(kAutomationBusyName,
                       QStringLiteral("The address book is busy importing contacts. Please try again later."));
        return false;
    }
    if (TComServer* server = ComServer()) server->ClientCalled(caller);
    return true;
}

template <class T>
T TVuvevuZadudiriBus::Run(const std::function<T()>& fn) {
    if (!Admit()) return T();
    try {
        return fn();
    } catch (const Exception& e) {
        // An error quotes what it was given at a bounded length.
        if (calledFromDBus()) sendErrorReply(kAutomationErrorName, BoundedMessage(e.Message()));
    } catch (const std::exception& e) {
        if (calledFromDBus()) sendErrorReply(kAutomationErrorName, BoundedMessage(QString::fromLocal8Bit(e.what())));
    }
    return T();
}

void TVuvevuZadudiriBus::Run(const std::function<void()>& fn) {
    Run<bool>([&] {
        fn();
        return true;
    });
}

#define VZ_RUN(T, expr) return Run<T>([&]() -> T { return expr; })
#define VZ_DO(expr) Run([&] { expr; })

int TVuvevuZadudiriBus::GetSelectedPeopleCount() { VZ_RUN(int, object_.GetSelectedPeopleCount()); }
void TVuvevuZadudiriBus::ShowVl() { VZ_DO(object_.ShowVl()); }
int TVuvevuZadudiriBus::GetPeopleCount() { VZ_RUN(int, object_.GetPeopleCount()); }
int TVuvevuZadudiriBus::GetListedPeopleCount() { VZ_RUN(int, object_.GetListedPeopleCount()); }
QString TVuvevuZadudiriBus::GetName() { VZ_RUN(QString, object_.GetName()); }
QString TVuvevuZadudiriBus::GetField(const QString& Field) { VZ_RUN(QString, object_.GetField(Field)); }
void TVuvevuZadudiriBus::LocatePeople(int Idx) { VZ_DO(object_.LocatePeople(Idx)); }
QString TVuvevuZadudiriBus::GetNotes() { VZ_RUN(QString, object_.GetNotes()); }
qlonglong TVuvevuZadudiriBus::CreateContact(const QString& n) { VZ_RUN(qlonglong, object_.CreateContact(n)); }
bool TVuvevuZadudiriBus::FindName(const QString& n) { VZ_RUN(bool, object_.FindName(n)); }
void TVuvevuZadudiriBus::SetField(const QString& FieldName, const QString& FieldValue) {
    VZ_DO(object_.SetField(FieldName, FieldValue));
}
void TVuvevuZadudiriBus::SetNotes(const QString& v) { VZ_DO(object_.SetNotes(v)); }
void TVuvevuZadudiriBus::RestoreVl() { VZ_DO(object_.RestoreVl()); }
void TVuvevuZadudiriBus::MinimizeVl() { VZ_DO(object_.MinimizeVl()); }
void TVuvevuZadudiriBus::RefreshVlNav() { VZ_DO(object_.RefreshVlNav()); }
void TVuvevuZadudiriBus::ClearPeopleEdit() { VZ_DO(object_.ClearPeopleEdit()); }
int TVuvevuZadudiriBus::FindContactsByField(const QString& FieldName, const QString& FieldValue) {
    VZ_RUN(int, object_.FindContactsByField(FieldName, FieldValue));
}
int TVuvevuZadudiriBus::FindContactsByName(const QString& AName) { VZ_RUN(int, object_.FindContactsByName(AName)); }
int TVuvevuZadudiriBus::GetCompaniesCount() { VZ_RUN(int, object_.GetCompaniesCount()); }
int TVuvevuZadudiriBus::GetSelectedCompaniesCount() { VZ_RUN(int, object_.GetSelectedCompaniesCount()); }
int TVuvevuZadudiriBus::GetListedCompaniesCount() { VZ_RUN(int, object_.GetListedCompaniesCount()); }
QString TVuvevuZadudiriBus::GetSelectedContactsEmails() { VZ_RUN(QString, object_.GetSelectedContactsEmails()); }
QString TVuvevuZadudiriBus::GetListedContactsEmails() { VZ_RUN(QString, object_.GetListedContactsEmails()); }
// The category choice waits for the user: the call is answered when the
// choice is made, from the message loop, so that the bus's dispatch never
// waits inside a dialog.
void TVuvevuZadudiriBus::BeginCategories() {
    if (!calledFromDBus()) return VZ_DO(object_.BeginCategories());
    if (!Admit()) return;
    setDelayedReply(true);
    QTimer::singleShot(0, this, [this, call = message(), bus = connection()]() mutable {
        try {
            object_.BeginCategories();
            bus.send(call.createReply());
        } catch (const Exception& e) {
            bus.send(call.createErrorReply(kAutomationErrorName, BoundedMessage(e.Message())));
        } catch (const std::exception& e) {
            bus.send(call.createErrorReply(kAutomationErrorName, BoundedMessage(QString::fromLocal8Bit(e.what()))));
        }
    });
}
void TVuvevuZadudiriBus::EndCategories() { VZ_DO(object_.EndCategories()); }
QString TVuvevuZadudiriBus::GetPredefinedFields() { VZ_RUN(QString, object_.GetPredefinedFields()); }
QString TVuvevuZadudiriBus::GetExistingFields() { VZ_RUN(QString, object_.GetExistingFields()); }
QString TVuvevuZadudiriBus::GetPredefinedSectionNames() { VZ_RUN(QString, object_.GetPredefinedSectionNames()); }
QString TVuvevuZadudiriBus::GetExistingSectionNames() { VZ_RUN(QString, object_.GetExistingSectionNames()); }
void TVuvevuZadudiriBus::BeginCompanies() { VZ_DO(object_.BeginCompanies()); }
void TVuvevuZadudiriBus::EndCompanies() { VZ_DO(object_.EndCompanies()); }
void TVuvevuZadudiriBus::ClearCompanyEdit() { VZ_DO(object_.ClearCompanyEdit()); }
void TVuvevuZadudiriBus::ShowContact(int Idx) { VZ_DO(object_.ShowContact(Idx)); }
int TVuvevuZadudiriBus::FindContactsByPhone(const QString& Phone) { VZ_RUN(int, object_.FindContactsByPhone(Phone)); }
int TVuvevuZadudiriBus::FindContactsByEmail(const QString& Email) { VZ_RUN(int, object_.FindContactsByEmail(Email)); }
void TVuvevuZadudiriBus::ViewContact(qlonglong ID) { VZ_DO(object_.ViewContact(ID)); }
QString TVuvevuZadudiriBus::GetIds() { VZ_RUN(QString, object_.GetIds()); }
int TVuvevuZadudiriBus::FindContactsByDate(const QString& FieldName, double DateBegin, double DateEnd) {
    VZ_RUN(int, object_.FindContactsByDate(FieldName, OleDateToDateTime(DateBegin).date(),
                                           OleDateToDateTime(DateEnd).date()));
}
void TVuvevuZadudiriBus::QuickViewContact(qlonglong ID) { VZ_DO(object_.QuickViewContact(ID)); }
int TVuvevuZadudiriBus::FindContactsByFieldType(const QString& FieldType, const QString& FieldValue) {
    VZ_RUN(int, object_.FindContactsByFieldType(FieldType, FieldValue));
}
int TVuvevuZadudiriBus::FindContactsByFieldAction(const QString& FieldAction, const QString& FieldValue) {
    VZ_RUN(int, object_.FindContactsByFieldAction(FieldAction, FieldValue));
}
QString TVuvevuZadudiriBus::GetContactHTML(qlonglong ID) { VZ_RUN(QString, object_.GetContactHTML(ID)); }
void TVuvevuZadudiriBus::DoAction(const QString& Action, const QString& Value) {
    VZ_DO(object_.DoAction(Action, Value));
}
qlonglong TVuvevuZadudiriBus::GetContactID(int Idx) { VZ_RUN(qlonglong, object_.GetContactID(Idx)); }
int TVuvevuZadudiriBus::SearchBirthdays(const QString& command) { VZ_RUN(int, object_.SearchBirthdays(command)); }
int TVuvevuZadudiriBus::SearchBirthdaysBetween(int m1, int d1, int m2, int d2) {
    VZ_RUN(int, object_.SearchBirthdaysBetween(m1, d1, m2, d2));
}
void TVuvevuZadudiriBus::Test() { VZ_DO(object_.Test()); }
QString TVuvevuZadudiriBus::GetChangeLogXML(double lastAnchor) {
    VZ_RUN(QString, object_.GetChangeLogXML(OleDateToDateTime(lastAnchor)));
}
QString TVuvevuZadudiriBus::UpdateVlWithChangeLogXML(const QString& xml, QString& errorMsg, QString& addedNames,
                                                     QString& updatedNames, QString& deletedNames) {
    errorMsg.clear(), addedNames.clear(), updatedNames.clear(), deletedNames.clear();
    return Run<QString>([&] {
        const TSyncAnswer answer = object_.UpdateVlWithChangeLogXML(xml);
        errorMsg = answer.ErrorMsg, addedNames = answer.AddedNames, updatedNames = answer.UpdatedNames,
        deletedNames = answer.DeletedNames;
        return answer.Pairs;
    });
}
void TVuvevuZadudiriBus::ClearDeleteLog() { VZ_DO(object_.ClearDeleteLog()); }
bool TVuvevuZadudiriBus::BeginSync(const QString& Msg) { VZ_RUN(bool, object_.BeginSync(Msg)); }
void TVuvevuZadudiriBus::EndSync(const QString& Msg) { VZ_DO(object_.EndSync(Msg)); }
QString TVuvevuZadudiriBus::GetContactName(const QString& localID) { VZ_RUN(QString, object_.GetContactName(localID)); }
bool TVuvevuZadudiriBus::DeleteAllContacts() { VZ_RUN(bool, object_.DeleteAllContacts()); }

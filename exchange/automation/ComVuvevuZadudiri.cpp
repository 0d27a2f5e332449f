/*
 * Carries out the automation calls on the address book. Contact data goes through the cursor,
 * window work through the host, and synchronisation through a TSyncFacade; all of them are fetched
 * from their providers at the time of the call, so a call that needs one not yet there raises
 * EAppError. For calls from the bus, Dispatch first lets Admit check the caller, the text lengths
 * and a running import, then runs the call and turns exceptions into error replies. The bus
 * overloads at the end convert dates and answers and hand on to the plain methods.
 */
#include "automation/ComVuvevuZadudiri.h"

#include "automation/ComChangeLogReader.h"
#include "automation/ComServer.h"
#include "automation/ComSyncFacade.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Prompter.h"
#include "data/IntfAutomationCursor.h"
#include "data/IntfSyncWrites.h"
#include "db/IdList.h"
#include "xml/XmlToContacts.h"
#include "VuvevuZadudiriAdaptor.h"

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

// The limit goes by the bus method's name and holds for each text argument of that call: 1 << 20
// is 1,048,576 for notes, 64 << 20 is 67,108,864 for a change log. It is compared with
// QString::size(), so a character outside the basic plane counts as two. A new method that takes
// long texts needs its own line here, or Admit refuses anything over 1024.
qsizetype LongestArgument(const QString& Method) {
    if (Method == QLatin1String("SetNotes")) return kLongestNotes;
    if (Method == QLatin1String("UpdateVlWithChangeLogXML")) return kLongestChangeLog;
    return kLongestText;
}
}

TVuvevuZadudiri::TVuvevuZadudiri(std::function<IAutomationCursor*()> cursor,
                                 std::function<IChangeLogReads*()> changeLog,
                                 std::function<ISyncWrites*()> syncWrites,
                                 std::function<IVuvevuZadudiriHost*()> host)
    : cursor_(std::move(cursor)), changeLog_(std::move(changeLog)), syncWrites_(std::move(syncWrites)),
      host_(std::move(host)) {}

namespace {
// An unset provider and one that answers nullptr are treated alike. The pointer is not stored, so
// a book opened after this object was made is found by the next call.
template <class T>
T& Offered(const std::function<T*()>& provider) {
    T* offered = provider ? provider() : nullptr;
    if (!offered) throw EAppError(QStringLiteral("The address book is not open yet."));
    return *offered;
}
}  // namespace

IAutomationCursor& TVuvevuZadudiri::Cursor() const { return Offered(cursor_); }
IChangeLogReads& TVuvevuZadudiri::ChangeLog() const { return Offered(changeLog_); }
ISyncWrites& TVuvevuZadudiri::SyncWrites() const { return Offered(syncWrites_); }

// Same rule as Offered, with a message that names the main window. FindContactsByDate asks host_
// directly instead, because it can do without a window.
IVuvevuZadudiriHost& TVuvevuZadudiri::Host() const {
    IVuvevuZadudiriHost* host = host_ ? host_() : nullptr;
    if (!host) throw EAppError(QStringLiteral("The main window of the address book is not open yet."));
    return *host;
}

// Idx counts from 0 in the cursor's present list: with three ids, 0 to 2 are accepted, while -1
// and 3 raise. An empty list refuses any index. The list is read anew on each call, so an index is
// good only as long as the cursor's list stays the same.
qint64 TVuvevuZadudiri::CursorEntry(int Idx) const {
    const QStringList ids = Cursor().CursorIdTexts();
    if (Idx < 0 || Idx >= ids.size())
        throw EAppError(QStringLiteral("List index out of bounds (%1)").arg(Idx));
    return ParseId(ids[Idx]);
}

void TVuvevuZadudiri::OpenEditor(qint64 Id) {
    bool isCompany = false;
    // When the cursor answers false here, no editor opens and the caller gets no error. The
    // company flag decides which of the two editors shows the contact.
    if (!Cursor().GetIsCompany(Id, isCompany)) return;
    if (isCompany)
        Host().ShowCompany(Id);
    else
        Host().ShowPerson(Id);
}

int TVuvevuZadudiri::GetSelectedPeopleCount() { return Host().GetSelectedPeopleCount(); }
void TVuvevuZadudiri::ShowVl() { Host().ShowApplication(); }
int TVuvevuZadudiri::GetPeopleCount() { return Cursor().GetPeopleCount(); }
int TVuvevuZadudiri::GetListedPeopleCount() { return Host().GetListedPeopleCount(); }
QString TVuvevuZadudiri::GetName() { return Cursor().GetName(); }
QString TVuvevuZadudiri::GetField(const QString& Field) { return Cursor().GetField(Field); }
void TVuvevuZadudiri::LocatePeople(int Idx) { Cursor().LocatePeople(Idx); }
QString TVuvevuZadudiri::GetNotes() { return Cursor().GetNotes(); }
qint64 TVuvevuZadudiri::CreateContact(const QString& n) {
    // A name of blanks and control characters only names nobody.
    if (IsNoName(n))
        throw EAppError(QStringLiteral("CreateContact needs a name; the text given is empty or holds only blanks and "
                                       "control characters."));
    return Cursor().CreateContact(n);
}
// The cursor answers with a number of which only a negative one means not found, so 0 is a hit and
// must not be read as false.
bool TVuvevuZadudiri::FindName(const QString& n) { return Cursor().FindName(n) >= 0; }
void TVuvevuZadudiri::SetField(const QString& FieldName, const QString& FieldValue) {
    Cursor().SetField(FieldName, FieldValue);
}
void TVuvevuZadudiri::SetNotes(const QString& v) { Cursor().SetNotes(v); }
void TVuvevuZadudiri::RestoreVl() { Host().RestoreApplication(); }
void TVuvevuZadudiri::MinimizeVl() { Host().MinimizeApplication(); }
void TVuvevuZadudiri::RefreshVlNav() { Host().RefreshNavigators(); }
void TVuvevuZadudiri::ClearPeopleEdit() { Host().ClearPeopleEdit(); }
int TVuvevuZadudiri::FindContactsByField(const QString& FieldName, const QString& FieldValue) {
    return Cursor().FindContactsByField(FieldName, FieldValue);
}
int TVuvevuZadudiri::FindContactsByName(const QString& AName) { return Cursor().FindContactsByName(AName); }
int TVuvevuZadudiri::GetCompaniesCount() { return Cursor().GetCompaniesCount(); }
int TVuvevuZadudiri::GetSelectedCompaniesCount() { return Host().GetSelectedCompaniesCount(); }
int TVuvevuZadudiri::GetListedCompaniesCount() { return Host().GetListedCompaniesCount(); }
QString TVuvevuZadudiri::GetSelectedContactsEmails() { return Host().GetContactsEmails(true, QStringLiteral(";")); }
QString TVuvevuZadudiri::GetListedContactsEmails() { return Host().GetContactsEmails(false, QStringLiteral(";")); }
void TVuvevuZadudiri::BeginCategories() { Host().BeginCategories(); }
void TVuvevuZadudiri::EndCategories() { Host().EndCategories(); }
QString TVuvevuZadudiri::GetPredefinedFields() { return Cursor().GetPredefinedFields(); }
QString TVuvevuZadudiri::GetExistingFields() { return Cursor().GetExistingFields(); }
QString TVuvevuZadudiri::GetPredefinedSectionNames() { return Cursor().GetPredefinedSectionNames(); }
QString TVuvevuZadudiri::GetExistingSectionNames() {
    return Cursor().GetSectionNamesInUse();
}
// This sets a mode on the cursor and keeps no count of nested calls here; EndCompanies sets it to
// false however often this was called.
void TVuvevuZadudiri::BeginCompanies() { Cursor().SetCompanyMode(true); }
void TVuvevuZadudiri::EndCompanies() { Cursor().SetCompanyMode(false); }
void TVuvevuZadudiri::ClearCompanyEdit() { Host().ClearCompanyEdit(); }

void TVuvevuZadudiri::ShowContact(int Idx) {
    // While the host is still showing something, the index is only left with it and the call
    // returns at once. It has not been checked against the list by then, so an index out of range
    // raises no error to the caller in this case.
    if (Host().IsShowInProgress()) {
        Host().SetDeferredShowIndex(Idx);
        return;
    }
    OpenEditor(CursorEntry(Idx));
}

int TVuvevuZadudiri::FindContactsByPhone(const QString& Phone) { return Cursor().FindContactsByPhone(Phone); }
int TVuvevuZadudiri::FindContactsByEmail(const QString& Email) { return Cursor().FindContactsByEmail(Email); }

void TVuvevuZadudiri::ViewContact(qint64 ID) {
    // As in ShowContact, but what is left with the host is the contact's id, which does not depend
    // on the cursor's list.
    if (Host().IsShowInProgress()) {
        Host().SetDeferredViewId(ID);
        return;
    }
    OpenEditor(ID);
}

// The ids stand in the order that CursorEntry indexes: for "12,40,7", GetContactID(1) gives 40. An
// empty list gives an empty text.
QString TVuvevuZadudiri::GetIds() { return Cursor().CursorIdTexts().join(u','); }

int TVuvevuZadudiri::FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) {
    const int count = Cursor().FindContactsByDate(FieldName, DateBegin, DateEnd);
    // The window repeats the search only if there is one; the count returned is the cursor's, so
    // the method also works before the main window is open.
    if (IVuvevuZadudiriHost* host = host_ ? host_() : nullptr) host->SearchContactsByDate(FieldName, DateBegin, DateEnd);
    return count;
}

void TVuvevuZadudiri::QuickViewContact(qint64 ID) { Host().QuickViewContact(ID); }
int TVuvevuZadudiri::FindContactsByFieldType(const QString& FieldType, const QString& FieldValue) {
    return Cursor().FindContactsByFieldType(FieldType, FieldValue);
}
int TVuvevuZadudiri::FindContactsByFieldAction(const QString& FieldAction, const QString& FieldValue) {
    return Cursor().FindContactsByFieldAction(FieldAction, FieldValue);
}
QString TVuvevuZadudiri::GetContactHTML(qint64 ID) { return Host().GetContactHtml(ID); }
void TVuvevuZadudiri::DoAction(const QString& Action, const QString& Value) { Host().DoAction(Action, Value); }
qint64 TVuvevuZadudiri::GetContactID(int Idx) { return CursorEntry(Idx); }
int TVuvevuZadudiri::SearchBirthdays(const QString& command) { return Host().SearchBirthdaysByPeriod(command); }
// Each number is checked by itself: day 31 is accepted with any month, and the order of the two
// dates is not checked. A span over the turn of the year, such as month 12 day 20 to month 1 day
// 10, therefore reaches the host as given.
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
    return TSyncFacade::GetChangeLogXML(ChangeLog(), lastAnchor, changeLogVersion_);
}

TSyncAnswer TVuvevuZadudiri::UpdateVlWithChangeLogXML(const QString& xml) {
    // A fresh facade for each call, because the names and the log of an updater add up over its
    // runs; a kept one would return the names of earlier calls again.
    TSyncFacade facade(SyncWrites());
    TSyncAnswer answer;
    // Each pair ends with CR LF, the last one too, so local id 12 and server id A7 give "12=A7"
    // and a line end. No pairs give an empty text.
    for (const QString& pair : facade.UpdateWithChangeLogXML(xml)) answer.Pairs += pair + kLineEnd;
    answer.ErrorMsg = facade.GetErrorMessages();
    answer.AddedNames = facade.GetAddedNames();
    answer.UpdatedNames = facade.GetUpdatedNames();
    answer.DeletedNames = facade.GetDeletedNames();
    return answer;
}

void TVuvevuZadudiri::ClearDeleteLog() { TSyncFacade::ClearDeleteLog(SyncWrites()); }

bool TVuvevuZadudiri::BeginSync(const QString&) {
    // Asked before anything else, so that a refused synchronisation leaves the window and its edit
    // forms as they are.
    if (!SyncWrites().SyncLogEnabled()) return false;
    ClearPeopleEdit();
    ClearCompanyEdit();
    RefreshVlNav();
    MinimizeVl();
    return true;
}

// Brings back the window that BeginSync minimised and refreshes it to show what the
// synchronisation changed. It does not ask whether BeginSync had answered true.
void TVuvevuZadudiri::EndSync(const QString&) {
    RestoreVl();
    RefreshVlNav();
}

QString TVuvevuZadudiri::GetContactName(const QString& localID) {
    bool number = false;
    // The text must read as a 64-bit whole number, blanks around it allowed; an empty text, "abc"
    // or a number too large raises an error that quotes it, before ParseId sees it.
    localID.trimmed().toLongLong(&number);
    if (!number) throw EAppError(QStringLiteral("%1 is not a valid id").arg(QuotedValue(localID)));
    return Cursor().GetContactName(ParseId(localID));
}

bool TVuvevuZadudiri::DeleteAllContacts() {
    // Fetched ahead of the question, so that a book not yet open raises its error without the user
    // being asked. Any answer but Yes deletes nothing and returns false.
    IAutomationCursor& cursor = Cursor();
    if (Prompter().MessageDlg(
            QStringLiteral("Being asked to delete all contacts in local database, do you approve?"),
            TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) != mrYes)
        return false;
    cursor.DeleteAllContacts();
    return true;
}

// ---- On the bus

TVuvevuZadudiriBusBase::TVuvevuZadudiriBusBase(TVuvevuZadudiri object, QObject* parent)
    : QObject(parent), TVuvevuZadudiri(std::move(object)) {}

TVuvevuZadudiriBus::TVuvevuZadudiriBus(TVuvevuZadudiri object, QObject* parent)
    : TVuvevuZadudiriBusBase(std::move(object), parent) {
    // Qt finds a D-Bus adaptor among the children of the exported object and deletes it with its
    // parent, so it must be made with new and no pointer to it is kept.
    new TAdmittingAdaptor<TVuvevuZadudiriAdaptor>(this);
}

// True lets the call go on. On false the error reply has already been sent, so the caller must not
// send another.
bool TVuvevuZadudiriBusBase::Admit() {
    // A call from within the program has no bus message to check, so it passes and is not counted
    // as a client.
    if (!calledFromDBus()) return true;
    const QString caller = message().service();
    // The sender's unique bus name is not given to another connection while the bus daemon runs,
    // so an answer once found can be kept. Refusals are kept as well, which spares the bus daemon
    // a question per call.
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
    // Only arguments that arrive as strings are measured. A text of exactly the limit passes: for
    // SetField 1024 is accepted and 1025 refused.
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
    // A busy_ function, when set, takes the place of the import check. The reply has an error name
    // of its own, so that a client can tell "try again later" from a failed call.
    if (busy_ ? busy_() : TXmlToContacts::ImportRunning()) {
        sendErrorReply(kAutomationBusyName,
                       QStringLiteral("The address book is busy importing contacts. Please try again later."));
        return false;
    }
    // Counted only after all the checks, so a refused call does not add its program to the clients
    // that keep the server running.
    if (TComServer* server = ComServer()) server->ClientCalled(caller);
    return true;
}

// For a bus call, -1 stands for "answered already" or "answered later": Qt sends no normal reply
// after sendErrorReply or setDelayedReply. For a call from within the program, an exception ends
// here and -1 is all the caller sees.
int TVuvevuZadudiriBusBase::Dispatch(const QByteArray& method, const std::function<int()>& invoke) {
    if (!Admit()) return -1;
    // The category choice waits for the user: the call is answered when the
    // choice is made, from the message loop, so that the bus's dispatch never
    // waits inside a dialog.
    if (method == "BeginCategories" && calledFromDBus()) {
        setDelayedReply(true);
        // The message and the connection are copied because Qt offers them only during the call
        // itself. With this object as the timer's context, the function is dropped if the object
        // is destroyed first.
        QTimer::singleShot(0, this, [this, call = message(), bus = connection()]() mutable {
            // Dispatch has returned by now, so its handlers no longer apply: an exception must be
            // caught here rather than run into Qt's event loop, and the error reply is made from
            // the copied message.
            try {
                BeginCategories();
                bus.send(call.createReply());
            } catch (const Exception& e) {
                bus.send(call.createErrorReply(kAutomationErrorName, BoundedMessage(e.Message())));
            } catch (const std::exception& e) {
                bus.send(call.createErrorReply(kAutomationErrorName, BoundedMessage(QString::fromLocal8Bit(e.what()))));
            }
        });
        return -1;
    }
    try {
        return invoke();
    } catch (const Exception& e) {
        // An error quotes what it was given at a bounded length.
        if (calledFromDBus()) sendErrorReply(kAutomationErrorName, BoundedMessage(e.Message()));
    } catch (const std::exception& e) {
        if (calledFromDBus()) sendErrorReply(kAutomationErrorName, BoundedMessage(QString::fromLocal8Bit(e.what())));
    }
    return -1;
}

// An OLE date counts days from 30 December 1899, with the time of day as the fraction. 45000.75 is
// 18:00 on 15 March 2023; date() drops the time, so both ends of the search are whole days.
int TVuvevuZadudiriBusBase::FindContactsByDate(const QString& FieldName, double DateBegin, double DateEnd) {
    return FindContactsByDate(FieldName, OleDateToDateTime(DateBegin).date(), OleDateToDateTime(DateEnd).date());
}

// Here the time of day is kept, since the anchor is a moment: 45000.75 asks for the changes since
// 18:00, not since midnight.
QString TVuvevuZadudiriBusBase::GetChangeLogXML(double lastAnchor) { return GetChangeLogXML(OleDateToDateTime(lastAnchor)); }

QString TVuvevuZadudiriBusBase::UpdateVlWithChangeLogXML(const QString& xml, QString& errorMsg, QString& addedNames,
                                                     QString& updatedNames, QString& deletedNames) {
    // The one-argument form does the work; this one spreads its answer over the return value and
    // the output arguments, which are left untouched if it raises.
    const TSyncAnswer answer = UpdateVlWithChangeLogXML(xml);
    errorMsg = answer.ErrorMsg, addedNames = answer.AddedNames, updatedNames = answer.UpdatedNames,
    deletedNames = answer.DeletedNames;
    return answer.Pairs;
}

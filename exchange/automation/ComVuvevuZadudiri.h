#pragma once
// The automation object: other programs of the user read, search, create and
// change contacts, drive the main window and synchronise by change-log XML.
// TVuvevuZadudiri is the plain object (tests call it directly); nearly every
// method forwards to the automation cursor of the book (IAutomationCursor), to
// the main window (IVuvevuZadudiriHost) or to the sync facade. TVuvevuZadudiriBus
// exports it on the session bus as org.velmora.IVuvevuZadudiri at
// /VuvevuZadudiri, with the methods and argument order that
// resources/dbus/org.velmora.IVuvevuZadudiri.xml describes (the legacy
// edition's TVuvevuZadudiriLegacyBus with its own description made from it):
//
//   gdbus call --session --dest org.velmora.AddressBook --object-path /VuvevuZadudiri
//       --method org.velmora.IVuvevuZadudiri.GetPeopleCount       (one command line)
//
// Types on the bus: text s, 32-bit i, ids x, booleans b, dates d (the OLE
// day number: days since 30 December 1899, the fraction the time of day). A
// failure is an error reply carrying its message; nothing is shown. A call
// from another Unix user is refused (org.freedesktop.DBus.Error.AccessDenied),
// and while a contacts XML import runs every call answers busy
// (org.velmora.IVuvevuZadudiri.Busy).

#include "automation/IntfVuvevuZadudiri.h"

#include <QDBusContext>
#include <QMetaMethod>
#include <QObject>
#include <QHash>

#include <functional>
#include <optional>

class IAutomationCursor;
class IChangeLogReads;
class ISyncWrites;

inline const QString kAutomationErrorName = QStringLiteral("org.velmora.IVuvevuZadudiri.Error");
inline const QString kAutomationBusyName = QStringLiteral("org.velmora.IVuvevuZadudiri.Busy");

// The outputs of UpdateVlWithChangeLogXML.
struct TSyncAnswer {
    QString Pairs;          // "LocalID=ServerID" lines, each followed by CR LF
    QString ErrorMsg;
    QString AddedNames;
    QString UpdatedNames;
    QString DeletedNames;
};

class TVuvevuZadudiri {
public:
    // What the book offers, asked at each call: the object is made before the
    // book is open and before the main window exists (each gives nullptr
    // until then). A call that needs one that is not there yet raises EAppError.
    TVuvevuZadudiri(std::function<IAutomationCursor*()> cursor, std::function<IChangeLogReads*()> changeLog,
                    std::function<ISyncWrites*()> syncWrites, std::function<IVuvevuZadudiriHost*()> host);

    // The SourceVersion of the change logs it hands out; the program's version
    // unless an edition names its own.
    void SetChangeLogVersion(const QString& version) { changeLogVersion_ = version; }

    int GetSelectedPeopleCount();
    void ShowVl();
    int GetPeopleCount();
    int GetListedPeopleCount();
    QString GetName();
    QString GetField(const QString& Field);
    void LocatePeople(int Idx);
    QString GetNotes();
    qint64 CreateContact(const QString& n);
    bool FindName(const QString& n);
    void SetField(const QString& FieldName, const QString& FieldValue);
    void SetNotes(const QString& v);
    void RestoreVl();
    void MinimizeVl();
    void RefreshVlNav();
    void ClearPeopleEdit();
    int FindContactsByField(const QString& FieldName, const QString& FieldValue);
    int FindContactsByName(const QString& AName);
    int GetCompaniesCount();
    int GetSelectedCompaniesCount();
    int GetListedCompaniesCount();
    QString GetSelectedContactsEmails();
    QString GetListedContactsEmails();
    void BeginCategories();
    void EndCategories();
    QString GetPredefinedFields();
    QString GetExistingFields();
    QString GetPredefinedSectionNames();
    // The distinct section names in use, one per line.
    QString GetExistingSectionNames();
    void BeginCompanies();
    void EndCompanies();
    void ClearCompanyEdit();
    void ShowContact(int Idx);
    int FindContactsByPhone(const QString& Phone);
    int FindContactsByEmail(const QString& Email);
    void ViewContact(qint64 ID);
    QString GetIds();
    int FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd);
    void QuickViewContact(qint64 ID);
    int FindContactsByFieldType(const QString& FieldType, const QString& FieldValue);
    int FindContactsByFieldAction(const QString& FieldAction, const QString& FieldValue);
    QString GetContactHTML(qint64 ID);
    void DoAction(const QString& Action, const QString& Value);
    qint64 GetContactID(int Idx);
    int SearchBirthdays(const QString& command);
    int SearchBirthdaysBetween(int m1, int d1, int m2, int d2);
    void Test() {}
    QString GetChangeLogXML(const QDateTime& lastAnchor);
    TSyncAnswer UpdateVlWithChangeLogXML(const QString& xml);
    void ClearDeleteLog();
    bool BeginSync(const QString& Msg);
    void EndSync(const QString& Msg);
    QString GetContactName(const QString& localID);
    // Asks the user first; false when the answer is No.
    bool DeleteAllContacts();

private:
    IAutomationCursor& Cursor() const;
    IChangeLogReads& ChangeLog() const;
    ISyncWrites& SyncWrites() const;
    IVuvevuZadudiriHost& Host() const;
    // The id at Idx of the cursor; an index outside it raises EAppError.
    qint64 CursorEntry(int Idx) const;
    void OpenEditor(qint64 Id);

    std::function<IAutomationCursor*()> cursor_;
    std::function<IChangeLogReads*()> changeLog_;
    std::function<ISyncWrites*()> syncWrites_;
    std::function<IVuvevuZadudiriHost*()> host_;
    QString changeLogVersion_;
};

// The object on the bus: the plain object, exported through an adaptor that
// the build generates from an interface description (the one description of
// the interface: its methods, their names and signatures). Each call is
// admitted only from a process of this Unix user, only while no contacts XML
// import runs and only with texts no longer than the address book keeps; a
// caller counts as a client of the automation server from its first admitted
// call. A failure becomes an error reply. Each edition's bus object adds its
// adaptor (TAdmittingAdaptor over the generated one) and the methods whose
// types on the bus are its own.
class TVuvevuZadudiriBusBase : public QObject, public TVuvevuZadudiri, protected QDBusContext {
    Q_OBJECT
public:
    // The Unix user of a bus name; unset, the bus daemon is asked.
    void SetUidOf(std::function<std::optional<uint>(const QString& busName)> uidOf) { uidOf_ = std::move(uidOf); }
    // Whether the program is busy; unset, whether a contacts XML import runs.
    void SetBusy(std::function<bool()> busy) { busy_ = std::move(busy); }

    // Where the bus's types differ from the plain object's: dates as OLE day
    // numbers, the answers of a change log as output arguments.
    using TVuvevuZadudiri::FindContactsByDate;
    using TVuvevuZadudiri::GetChangeLogXML;
    using TVuvevuZadudiri::UpdateVlWithChangeLogXML;
    int FindContactsByDate(const QString& FieldName, double DateBegin, double DateEnd);
    QString GetChangeLogXML(double lastAnchor);
    QString UpdateVlWithChangeLogXML(const QString& xml, QString& errorMsg, QString& addedNames,
                                     QString& updatedNames, QString& deletedNames);

    // Runs one call of the adaptor's: refuses it with an error reply unless
    // it may run (and counts the client), turns a failure into an error
    // reply, and answers BeginCategories once the user has chosen. Returns
    // what the adaptor's dispatch returns.
    int Dispatch(const QByteArray& method, const std::function<int()>& invoke);

protected:
    TVuvevuZadudiriBusBase(TVuvevuZadudiri object, QObject* parent);

private:
    bool Admit();

    std::function<std::optional<uint>(const QString&)> uidOf_;
    std::function<bool()> busy_;
    QHash<QString, bool> admitted_;   // per unique bus name, never reused on one bus
};

// A generated adaptor with every call of the interface passed through the
// bus object's admission first.
template <class Adaptor>
class TAdmittingAdaptor : public Adaptor {
public:
    template <class Bus>
    explicit TAdmittingAdaptor(Bus* bus) : Adaptor(bus), bus_(bus) {}

    int qt_metacall(QMetaObject::Call call, int id, void** args) override {
        const QMetaObject& meta = Adaptor::staticMetaObject;
        if (call != QMetaObject::InvokeMetaMethod || id < meta.methodOffset() || id >= meta.methodCount())
            return Adaptor::qt_metacall(call, id, args);
        return bus_->Dispatch(meta.method(id).name(), [&] { return Adaptor::qt_metacall(call, id, args); });
    }

private:
    TVuvevuZadudiriBusBase* bus_;
};

// The current edition's object on the bus, with the adaptor generated from
// resources/dbus/org.velmora.IVuvevuZadudiri.xml: 64-bit ids, CreateContact
// answering the new id, DeleteAllContacts.
class TVuvevuZadudiriBus : public TVuvevuZadudiriBusBase {
public:
    explicit TVuvevuZadudiriBus(TVuvevuZadudiri object, QObject* parent = nullptr);
};

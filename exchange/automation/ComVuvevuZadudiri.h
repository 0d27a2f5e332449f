#pragma once
// The automation object: other programs of the user read, search, create and
// change contacts, drive the main window and synchronise by change-log XML.
// TVuvevuZadudiri is the plain object (tests call it directly); nearly every
// method forwards to the automation cursor of the data module, to the main
// window (IVuvevuZadudiriHost) or to the sync facade. TVuvevuZadudiriBus
// exports it on the session bus as org.velmora.IVuvevuZadudiri at
// /VuvevuZadudiri, with the methods and argument order of the interface:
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
#include <QObject>
#include <QHash>

#include <functional>
#include <optional>

class TGDm;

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
    // Both are asked at each call: the object is made before the data module
    // connects and before the main window exists. A call that needs one that
    // is not there yet raises EAppError.
    TVuvevuZadudiri(std::function<TGDm*()> dataModule, std::function<IVuvevuZadudiriHost*()> host);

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
    TGDm& Dm() const;
    IVuvevuZadudiriHost& Host() const;
    // The id at Idx of the cursor; an index outside it raises EAppError.
    qint64 CursorEntry(int Idx) const;
    void OpenEditor(qint64 Id);

    std::function<TGDm*()> dataModule_;
    std::function<IVuvevuZadudiriHost*()> host_;
};

// The object on the bus. Each call is admitted only from a process of this
// Unix user and only while no contacts XML import runs; a caller counts as a
// client of the automation server from its first admitted call.
class TVuvevuZadudiriBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.IVuvevuZadudiri")
public:
    explicit TVuvevuZadudiriBus(TVuvevuZadudiri object, QObject* parent = nullptr);

    // The Unix user of a bus name; unset, the bus daemon is asked.
    void SetUidOf(std::function<std::optional<uint>(const QString& busName)> uidOf) { uidOf_ = std::move(uidOf); }
    // Whether the program is busy; unset, whether a contacts XML import runs.
    void SetBusy(std::function<bool()> busy) { busy_ = std::move(busy); }

public slots:
    int GetSelectedPeopleCount();
    void ShowVl();
    int GetPeopleCount();
    int GetListedPeopleCount();
    QString GetName();
    QString GetField(const QString& Field);
    void LocatePeople(int Idx);
    QString GetNotes();
    qlonglong CreateContact(const QString& n);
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
    QString GetExistingSectionNames();
    void BeginCompanies();
    void EndCompanies();
    void ClearCompanyEdit();
    void ShowContact(int Idx);
    int FindContactsByPhone(const QString& Phone);
    int FindContactsByEmail(const QString& Email);
    void ViewContact(qlonglong ID);
    QString GetIds();
    int FindContactsByDate(const QString& FieldName, double DateBegin, double DateEnd);
    void QuickViewContact(qlonglong ID);
    int FindContactsByFieldType(const QString& FieldType, const QString& FieldValue);
    int FindContactsByFieldAction(const QString& FieldAction, const QString& FieldValue);
    QString GetContactHTML(qlonglong ID);
    void DoAction(const QString& Action, const QString& Value);
    qlonglong GetContactID(int Idx);
    int SearchBirthdays(const QString& command);
    int SearchBirthdaysBetween(int m1, int d1, int m2, int d2);
    void Test();
    QString GetChangeLogXML(double lastAnchor);
    QString UpdateVlWithChangeLogXML(const QString& xml, QString& errorMsg, QString& addedNames,
                                     QString& updatedNames, QString& deletedNames);
    void ClearDeleteLog();
    bool BeginSync(const QString& Msg);
    void EndSync(const QString& Msg);
    QString GetContactName(const QString& localID);
    bool DeleteAllContacts();

private:
    // Refuses the call with an error reply unless it may run; counts the client.
    bool Admit();
    template <class T>
    T Run(const std::function<T()>& fn);
    void Run(const std::function<void()>& fn);

    TVuvevuZadudiri object_;
    std::function<std::optional<uint>(const QString&)> uidOf_;
    std::function<bool()> busy_;
    QHash<QString, bool> admitted_;   // per unique bus name, never reused on one bus
};

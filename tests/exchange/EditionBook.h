#pragma once
// The small fixture book of tests/data in either edition's layout, for the
// tests that run one table against both editions: the current layout from
// fixture-book.sql, the legacy one from legacy-fixture-book.sql (the same
// contacts, ids, sections, fields, links and categories). The tests reach
// the book through the interfaces the exchange units use, and through the
// few layout-bound statements below (the times set by hand, the logs, the
// book as text).
//
//   TEditionBook book(TEdition::Legacy);
//   book.LogDeletion(99, time);
//   TSyncFacade facade(book.SyncWrites());

#include "TestDatabase.h"

#include "DmG.h"
#include "automation/ComVuvevuZadudiriLegacy.h"
#include "data/IntfAutomationCursor.h"
#include "data/IntfChangeLog.h"
#include "data/IntfSyncWrites.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>

enum class TEdition { Current, Legacy };

inline std::string EditionName(TEdition edition) { return edition == TEdition::Current ? "Current" : "Legacy"; }
inline void PrintTo(TEdition edition, std::ostream* os) { *os << EditionName(edition); }

// For INSTANTIATE_TEST_SUITE_P: the edition's name as the case's name.
struct TEditionParamName {
    std::string operator()(const ::testing::TestParamInfo<TEdition>& info) const { return EditionName(info.param); }
};

// The ids of the fixture book (see FixtureBookTest).
namespace fixture_book {
enum : qint64 { John = 1, Ann = 2, Zoe = 3, Hidden = 4, Acme = 5, Beta = 6 };
}

class TEditionBook {
public:
    explicit TEditionBook(TEdition edition, bool filled = true) : edition_(edition) {
        path_ = dir_.path() + QStringLiteral("/book.fdb");
        const QString empty = edition == TEdition::Current
                                  ? QStringLiteral(VELMORA_EMPTY_DB)
                                  : QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() +
                                        QStringLiteral("/empty-legacy.fdb");
        if (!QFile::copy(empty, path_)) throw std::runtime_error("cannot copy the empty book");
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        if (edition == TEdition::Current) {
            current_ = std::make_unique<::TGDm>();
            current_->SetDatabase(path_);
            current_->OpenConnection();
            ::GDm = current_.get();
            if (filled) RunTestScript(*current_, QStringLiteral("fixture-book.sql"));
            current_->LoadCachedLists();
        } else {
            legacy_ = std::make_unique<legacy::TGDm>();
            legacy_->SetDatabase(path_);
            legacy_->OpenConnection();
            legacy::GDm = legacy_.get();
            if (filled) {
                // The People and PredefinedSections rows are the same in both
                // layouts; the rest is the layout's own.
                for (const QString& text : ReadScript(QStringLiteral("fixture-book.sql")).split(QStringLiteral(";\n"))) {
                    const QString statement = text.mid(qMax<qsizetype>(0, text.indexOf(QLatin1String("INSERT INTO "))));
                    if (statement.startsWith(QLatin1String("INSERT INTO People ")) ||
                        statement.startsWith(QLatin1String("INSERT INTO PredefinedSections ")))
                        legacy_->ExecSql(statement);
                }
                legacy_->ExecScript(ReadScript(QStringLiteral("legacy-fixture-book.sql")));
            }
            legacy_->LoadCachedLists();
        }
        SetLevelMask(1);
    }
    ~TEditionBook() {
        TDataModAbstract& db = Db();
        if (db.Connected()) {
            if (db.InTransaction()) db.Rollback();
            db.Disconnect();
        }
        if (current_ && ::GDm == current_.get()) ::GDm = nullptr;
        if (legacy_ && legacy::GDm == legacy_.get()) legacy::GDm = nullptr;
    }

    TEdition Edition() const { return edition_; }
    bool IsLegacy() const { return edition_ == TEdition::Legacy; }
    TDataModAbstract& Db() { return current_ ? static_cast<TDataModAbstract&>(*current_) : *legacy_; }
    IAutomationCursor& Cursor() { return current_ ? static_cast<IAutomationCursor&>(current_->Cursor()) : legacy_->Cursor(); }
    IChangeLogReads& ChangeLog() { return current_ ? current_->ChangeLog() : legacy_->ChangeLog(); }
    ISyncWrites& SyncWrites() { return current_ ? static_cast<ISyncWrites&>(current_->SyncWrites()) : legacy_->SyncWrites(); }
    // The SourceVersion the edition's change logs name (empty: the program's).
    QString ChangeLogVersion() const { return IsLegacy() ? kLegacyChangeLogVersion : QString(); }

    void SetEnableSyncLog(bool on) { current_ ? current_->SetEnableSyncLog(on) : legacy_->SetEnableSyncLog(on); }
    void SetLevelMask(int mask) { current_ ? current_->SetLevelMask(mask) : legacy_->SetLevelMask(mask); }
    void SetBirthdayDateFormat(const QString& format) {
        current_ ? current_->SetBirthdayDateFormat(format) : legacy_->SetBirthdayDateFormat(format);
    }

    // A statement run with the triggers that stamp the times off for the moment.
    void Stamp(const QString& sql, const SqlParams& params) {
        static const char* const kTriggers[] = {"People_BU", "SectionFields_BU"};
        for (const char* t : kTriggers) Db().ExecScript(QStringLiteral("alter trigger %1 inactive").arg(QLatin1String(t)));
        Db().ExecSql(sql, params);
        for (const char* t : kTriggers) Db().ExecScript(QStringLiteral("alter trigger %1 active").arg(QLatin1String(t)));
    }
    // The field's modification time.
    void StampField(qint64 contact, const char* section, const char* field, const QDateTime& at) {
        Stamp(IsLegacy() ? QStringLiteral("update SectionFields set DateModified=? where PeopleId=? and SectionName=? and "
                                          "FieldName=?")
                         : QStringLiteral("update SectionFields set DateModified=? where FieldName=? and SectionId in "
                                          "(select Id from Sections where ContactId=? and Name=?)"),
              IsLegacy() ? SqlParams{at, contact, QLatin1String(section), QLatin1String(field)}
                         : SqlParams{at, QLatin1String(field), contact, QLatin1String(section)});
    }
    // The column of the deletion logs that holds the contact.
    QString LogColumn() const { return IsLegacy() ? QStringLiteral("PeopleID") : QStringLiteral("ContactId"); }
    void LogLostField(qint64 id, const char* section, const char* field, const QDateTime& at) {
        Db().ExecSql(QStringLiteral("insert into FieldDeletionLog (%1, SectionName, FieldName, ChangeTime) values (?, ?, ?, ?)")
                         .arg(LogColumn()),
                     {id, QLatin1String(section), QLatin1String(field), at});
    }
    void LogDeletion(qint64 id, const QDateTime& at) {
        Db().ExecSql(QStringLiteral("insert into DeletionLog (%1, DeletionTime) values (?, ?)").arg(LogColumn()), {id, at});
    }

    int PeopleCount() {
        Db().OpenRead(QStringLiteral("select count(*) from People"));
        return Db().QryRead->Fields(0).AsInteger();
    }
    QString Column(qint64 id, const char* column) {
        Db().OpenRead(QStringLiteral("select %1 from People where Id=?").arg(QLatin1String(column)), {id});
        return Db().QryRead->Fields(0).AsString();
    }
    // The field of the contact of that full name (through the automation cursor).
    QString FieldOf(const QString& fullName, const QString& path) {
        if (Cursor().FindName(fullName) < 0) return QStringLiteral("<no %1>").arg(fullName);
        return Cursor().GetField(path);
    }

    // Every contact as text, in full-name order: its six properties, its kind
    // and initial, then its fields in section and field order.
    QStringList BookText() {
        QStringList text;
        auto people = Db().OpenQuery(QStringLiteral("select * from People order by FullName, IsCompany"));
        for (people->First(); !people->Eof(); people->Next()) {
            QString line;
            for (const char* p : {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes", "IsCompany", "Initial"})
                line += people->FieldByName(QLatin1String(p)).AsString() + u'|';
            auto fields = Db().OpenQuery(
                IsLegacy() ? QStringLiteral("select SectionFields.SectionName, FieldName, FieldValue from SectionFields "
                                            "left join Sections on Sections.PeopleId=SectionFields.PeopleId and "
                                            "Sections.Name=SectionFields.SectionName where SectionFields.PeopleId=? "
                                            "order by Sections.OrderNo, SectionFields.OrderNo")
                           : QStringLiteral("select Sections.Name, FieldName, FieldValue from SectionFields join Sections "
                                            "on Sections.Id=SectionFields.SectionId where Sections.ContactId=? "
                                            "order by Sections.OrderNo, SectionFields.OrderNo"),
                {people->FieldByName(QStringLiteral("Id")).Value()});
            for (fields->First(); !fields->Eof(); fields->Next())
                line += fields->Fields(0).AsString() + u'/' + fields->Fields(1).AsString() + u'=' +
                        fields->Fields(2).AsString() + u';';
            text << line;
        }
        return text;
    }

    // The automation cursor := these ids, in this order (ids of nobody too).
    void SetCursorIds(const QList<qint64>& ids) {
        if (current_) {
            QStringList texts;
            for (qint64 id : ids) texts << QString::number(id);
            current_->Cursor().SetCursorIds(texts);
            return;
        }
        QStringList selects;
        SqlParams params;
        for (qint64 id : ids) {
            selects << QStringLiteral("select cast(? as integer) Id from rdb$database");
            params << id;
        }
        legacy_->LoadCursorIds(legacy_->OpenQuery(selects.join(QStringLiteral(" union all ")), params));
    }

    // The edition's automation object on the bus over this book.
    std::unique_ptr<TVuvevuZadudiriBusBase> MakeBus(std::function<IVuvevuZadudiriHost*()> host) {
        TVuvevuZadudiri object([this] { return &Cursor(); }, [this] { return &ChangeLog(); },
                               [this] { return &SyncWrites(); }, std::move(host));
        if (IsLegacy()) return std::make_unique<TVuvevuZadudiriLegacyBus>(std::move(object));
        return std::make_unique<TVuvevuZadudiriBus>(std::move(object));
    }
    // An id argument of a bus call: 64-bit in the current edition, 32-bit in the legacy one.
    QVariant IdArgument(qint64 id) const { return IsLegacy() ? QVariant(int(id)) : QVariant(qlonglong(id)); }
    // The edition's interface description.
    QString DescriptionPath() const {
        return IsLegacy() ? QStringLiteral(VELMORA_BINARY_DIR "/exchange/legacy-dbus/org.velmora.IVuvevuZadudiri.xml")
                          : QStringLiteral(VELMORA_SOURCE_DIR "/resources/dbus/org.velmora.IVuvevuZadudiri.xml");
    }

    ::TGDm* Current() { return current_.get(); }
    legacy::TGDm* Legacy() { return legacy_.get(); }

private:
    static QString ReadScript(const QString& name) {
        QFile script(TestDataPath(name));
        if (!script.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read a fixture script");
        return QString::fromUtf8(script.readAll());
    }

    TEdition edition_;
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<::TGDm> current_;
    std::unique_ptr<legacy::TGDm> legacy_;
};

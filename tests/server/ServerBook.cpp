/*
 * Gives server tests a Firebird database of their own. The login comes from environment variables.
 * A book built from it copies the empty database into the server's folder and deletes the copy
 * when destroyed. The file is copied and removed directly but opened through the server, so both
 * sides must know the folder by the same path.
 */
#include "ServerBook.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

std::optional<TServerLogin> RunServer(QString* whyNot) {
    TServerLogin login;
    login.Host = qEnvironmentVariable("VELMORA_TEST_FB_HOST");
    login.Port = qEnvironmentVariableIntValue("VELMORA_TEST_FB_PORT");
    login.Password = qEnvironmentVariable("VELMORA_TEST_FB_PASSWORD");
    login.DataFolder = qEnvironmentVariable("VELMORA_TEST_FB_DATA");
    // The integer read yields 0 for an unset or non-numeric port, so one test covers both.
    if (login.Host.isEmpty() || login.Port <= 0 || login.Password.isEmpty() || login.DataFolder.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("no Firebird server for this run: VELMORA_TEST_FB_HOST, _PORT, _PASSWORD and "
                                     "_DATA are set by tools/test.sh once it has started its private server");
        return std::nullopt;
    }
    return login;
}

namespace {
QAtomicInt bookCounter;
}

TServerBook::TServerBook(const TServerLogin& login, const QString& name) : login_(login) {
    // The process id keeps test programs running side by side apart, the counter the books within
    // one: name X in process 4711 gives X-4711-0.fdb, then X-4711-1.fdb.
    path_ = QStringLiteral("%1/%2-%3-%4.fdb")
                .arg(login.DataFolder, name)
                .arg(QCoreApplication::applicationPid())
                .arg(bookCounter.fetchAndAddRelaxed(1));
    // QFile::copy refuses to overwrite, so a leftover under a reused process id has to go first.
    QFile::remove(path_);
    if (!QFile::copy(QStringLiteral(VELMORA_DATASET_DIR "/data/default.fdb"), path_))
        throw std::runtime_error("cannot put the empty book into the server's folder");
    // The copy inherits its source's permissions, and a read-only source would make a read-only
    // book.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

TServerBook::~TServerBook() { QFile::remove(path_); }

std::unique_ptr<TGDm> ConnectToBook(const TServerLogin& login, const TServerBook& book) {
    auto dm = std::make_unique<TGDm>();
    dm->SetUser(QStringLiteral("SYSDBA"));
    dm->SetPassword(login.Password);
    dm->SetDatabase(book.Database());
    dm->OpenConnection();
    return dm;
}

QStringList RowsOf(TDataModAbstract& dm, const QString& sql, const SqlParams& params) {
    const auto q = dm.OpenQuery(sql, params);
    QStringList rows;
    for (q->First(); !q->Eof(); q->Next()) {
        QStringList values;
        for (int i = 0; i < q->FieldCount(); ++i) values << q->Fields(i).AsString();
        // Empty values keep their place, as in "Heidi Klum||Home"; a bar inside a value is not
        // escaped.
        rows << values.join(u'|');
    }
    return rows;
}

void AddManyEndings(TGDm& dm, int count) {
    const qint64 owner = dm.Writes().InsertNamedContact(QStringLiteral("Many Endings"), false).Value;
    const TSectionId home = dm.Writes().InsertSection(QStringLiteral("Home"), QString(), 1, TContactId(owner));
    const qint64 field =
        dm.Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("030 1"), 0, home, TContactId(owner)).Value;
    dm.ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_DIGITS"));
    dm.ExecScript(QStringLiteral("alter table PhoneSuffixes drop constraint FK_PHONESUFFIXES_FIELDS"));
    // The multiplication scatters the digits: i = 1 gives 2654435761, i = 4 gives 617743044, each
    // padded on the left with sevens to 24 characters.
    dm.ExecSql(QStringLiteral("execute block (f bigint = ?, n integer = ?) as declare i integer = 0; begin "
                              "while (i < n) do begin insert into PhoneSuffixes (FieldId, Digits, FieldName) values "
                              "(:f, lpad(mod(:i * 2654435761, 10000000000), 24, '7'), 'Phone'); i = i + 1; end end"),
               {field, count});
}

void ServerTest::SetUp() {
    QString whyNot;
    const std::optional<TServerLogin> server = RunServer(&whyNot);
    // The skip returns from here, leaving book null; the reset in TearDown then does nothing.
    if (!server) GTEST_SKIP() << whyNot.toStdString();
    login = *server;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    book = std::make_unique<TServerBook>(login, QString::fromLatin1(info->name()));
}

void ServerTest::TearDown() { book.reset(); }

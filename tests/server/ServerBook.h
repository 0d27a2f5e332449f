#pragma once
// Books on the Firebird server of the test run (tools/test.sh starts one of
// its own on 127.0.0.1 and exports VELMORA_TEST_FB_HOST, _PORT, _PASSWORD
// and _DATA, the folder the server may open books in). Without those the
// tests skip and say why.
//
//   class MyTest : public ServerTest { ... };
//   TEST_F(MyTest, X) { auto dm = Connect(); dm->OpenRead(...); }

#include "data/DmG.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Texts in failure reports as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct TServerLogin {
    QString Host;        // 127.0.0.1
    int Port = 0;
    QString Password;    // of SYSDBA, made for the run
    QString DataFolder;  // where the server may open books
    // The host text a user writes in main.ini: host and port.
    QString HostName() const { return Host + QLatin1Char('/') + QString::number(Port); }
};

// The run's server, or nothing (with the reason) when it was not started.
std::optional<TServerLogin> RunServer(QString* whyNot = nullptr);

// An address book file on the server: the shipped empty book (data/default.fdb
// of a new working directory), put in the server's folder the way an
// administrator copies it there. Removed again
// when the test ends.
class TServerBook {
public:
    TServerBook(const TServerLogin& login, const QString& name);
    ~TServerBook();
    TServerBook(const TServerBook&) = delete;
    TServerBook& operator=(const TServerBook&) = delete;
    // The file's path on the server.
    const QString& Path() const { return path_; }
    // "host/port:path", as the program is given it.
    QString Database() const { return login_.HostName() + QLatin1Char(':') + path_; }

private:
    TServerLogin login_;
    QString path_;
};

// A connection of its own to the book, as SYSDBA.
std::unique_ptr<TGDm> ConnectToBook(const TServerLogin& login, const TServerBook& book);

// The rows of one statement, each as its values joined by "|".
QStringList RowsOf(TDataModAbstract& dm, const QString& sql, const SqlParams& params = {});

// Count endings of numbers in the book's table of them, in no order, all of
// one number of a contact "Many Endings" (who has that number): a book whose
// index of the endings takes a while to build and fills many pages. The
// table loses the keys that cost more to write than the rows do: the index
// of the digits alone and the reference to the field.
void AddManyEndings(TGDm& dm, int count);

// Skips the test, naming what is missing, when the run has no server.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A connection to the book, the way the tests check rows with SQL.
    std::unique_ptr<TGDm> Connect() { return ConnectToBook(login, *book); }

    TServerLogin login;
    std::unique_ptr<TServerBook> book;
};

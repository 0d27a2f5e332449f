#pragma once
// The project's exception types. Every failure carries the name of its class,
// because reports show "class name -- message".

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A failure of the database or of the connection to it.
class EDatabaseError : public Exception {
public:
    // What kind of failure the database reported; see ClassifyDatabaseError.
    // UpdateConflict: another connection changed or holds the row (a server
    // with several users); LoginRefused and ServerUnreachable: a server
    // refused the login, or could not be reached at all.
    enum class Kind { Other, Duplicate, Truncation, ConnectionLost, MissingObject, UpdateConflict, LoginRefused,
                      ServerUnreachable };

    EDatabaseError(QString message, Kind kind, int sqlCode = 0)
        : Exception(std::move(message)), kind_(kind), sqlCode_(sqlCode) {}
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
    Kind ErrorKind() const { return kind_; }
    int SqlCode() const { return sqlCode_; }

private:
    Kind kind_;
    int sqlCode_;
};

// A failure of the program's own rules (bad argument, bad file, refused input).
class EAppError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAppError"); }
};

// The report form used wherever a failure is shown: "class name--message".
inline QString ExceptionReport(const Exception& e) { return e.ClassName() + QStringLiteral("--") + e.Message(); }

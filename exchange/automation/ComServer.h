#pragma once
// The program's automation server on the session bus. Its start mode comes
// from the command line, read once (by the server or by its creator): a start by bus activation (-automation or
// -embedding) serves until the last client is gone; -regserver and
// -unregserver install or remove the activation file and the program ends.
//
//   CreateComServer();        // start mode read here
//   ApplicationInitialize();  // runs InitComServer: registers, or goes on the bus
//   ReleaseComServer();       // withdraws everything; later initialisation does nothing

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDBusServiceWatcher;

inline const QString kAutomationService = QStringLiteral("org.velmora.AddressBook");
inline const QString kAutomationObjectPath = QStringLiteral("/VuvevuZadudiri");
inline const QString kAutomationInterface = QStringLiteral("org.velmora.IVuvevuZadudiri");

enum class TStartMode { smStandalone, smAutomation, smRegServer, smUnregServer };

// Whether an argument is Name after "-" or "/", letter case ignored. The
// arguments do not include the program name.
bool HasCommandLineSwitch(const QStringList& arguments, QStringView name);
TStartMode StartModeFromArguments(const QStringList& arguments);

// $XDG_DATA_HOME/dbus-1/services/org.velmora.AddressBook.service
QString AutomationServiceFilePath();
// The activation file's text for the given program; raises EAppError for a
// path that the file cannot carry (line breaks).
QString AutomationServiceFileText(const QString& program);

// A class the server offers its clients. Create makes the object when the
// server goes on the bus; it is exported at Path with Interface.
struct TClassFactory {
    QString Path = kAutomationObjectPath;
    QString Interface = kAutomationInterface;
    std::function<std::unique_ptr<QObject>()> Create;
    QDBusConnection::RegisterOptions Options = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAdaptors;
};

class TComServer : public QObject {
    Q_OBJECT
public:
    explicit TComServer(const QStringList& arguments, QObject* parent = nullptr);
    // The start mode as the caller has read it from the command line already.
    explicit TComServer(TStartMode startMode, QObject* parent = nullptr);
    ~TComServer() override;

    TStartMode StartMode() const { return startMode_; }
    bool StartedByAutomation() const { return startMode_ == TStartMode::smAutomation; }

    // Ask before closing while objects are in use; on until the start-up serves.
    bool Interactive() const { return interactive_; }
    void SetInteractive(bool value) { interactive_ = value; }

    void AddClassFactory(TClassFactory factory);
    int FactoryCount() const { return static_cast<int>(factories_.size()); }

    // The count of live automation objects; the last release of a server
    // started by automation ends the program.
    int ObjectCreatedOrFreed(bool created);
    int ObjectCount() const { return objectCount_.load(); }
    // A bus client counts as one live object from its first call until it
    // leaves the bus.
    void ClientCalled(const QString& busName);
    void ClientGone(const QString& busName);

    // May change the shut-down decision of the last release.
    void SetOnLastRelease(std::function<void(bool& shutdown)> handler) { onLastRelease_ = std::move(handler); }
    // How the program is ended; by default a quit posted to the event loop.
    void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }

    // The program path written into the activation file.
    QString ServerFileName() const;

    // Register or unregister by the start mode (a register failure is
    // raised, an unregister failure only logged), then serve unless this is
    // a register or unregister run.
    void InitializeServer();
    // Writes (true) or removes (false) the activation file.
    void UpdateRegistration(bool doRegister);
    bool Serving() const { return serving_; }
    // Why the last InitializeServer did not go on the bus (empty when it did),
    // and whether that was because another program holds the service name.
    const QString& ServeFailure() const { return serveFailure_; }
    bool ServiceTaken() const { return serviceTaken_; }
    // The bus to serve on; the session bus unless another is given first.
    void SetConnection(const QDBusConnection& bus) { bus_ = bus; }
    QDBusConnection Connection() const { return bus_ ? *bus_ : QDBusConnection::sessionBus(); }

private:
    void HandleLastRelease();
    bool Serve();
    void Withdraw();

    TStartMode startMode_;
    bool interactive_ = true;
    std::atomic<int> objectCount_{0};
    std::vector<TClassFactory> factories_;
    std::vector<std::unique_ptr<QObject>> exported_;
    QSet<QString> clients_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool serving_ = false;
    std::function<void(bool&)> onLastRelease_;
    std::function<void()> quit_;
    std::optional<QDBusConnection> bus_;
    QString serveFailure_;
    bool serviceTaken_ = false;
};

// The process's one server, or nullptr.
TComServer* ComServer();
// Makes the server (reading the program's own arguments) and installs
// InitComServer as the application's initialisation.
void CreateComServer();
void CreateComServer(const QStringList& arguments);
void CreateComServer(TStartMode startMode);
void InitComServer();
// Asks (when objects are in use and the server is interactive) without
// acting on the answer, frees the server and removes the initialisation hook.
void ReleaseComServer();
// True when the program may close: no server, no live object, not
// interactive, or the user answered Yes.
bool ConfirmCloseWithActiveObjects();
// The application's initialisation: runs InitComServer while the hook is installed.
void ApplicationInitialize();

// Whether the bus name belongs to a process of this Unix user, as the bus
// daemon tells; false when it cannot tell.
bool CallerIsOurUser(const QDBusConnection& bus, const QString& busName);
// The same with the look-up of a bus name's Unix user given (nothing when
// it is unknown); the form above asks the bus daemon.
bool CallerIsOurUser(const std::function<std::optional<uint>(const QString& busName)>& uidOf, const QString& busName);

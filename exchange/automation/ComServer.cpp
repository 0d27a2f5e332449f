/*
 * Exports the program's automation objects on the session bus under one service name and counts
 * their users. The command line picks a start mode; InitializeServer then writes or removes the
 * D-Bus service file, or calls Serve, which turns the added factories into exported objects. A bus
 * client counts as one object from its first ClientCalled until its name leaves the bus, and when
 * the count drops to zero HandleLastRelease decides about quitting. The free functions manage the
 * one server of the process, which CreateComServer has to make before InitComServer has any
 * effect.
 */
#include "automation/ComServer.h"

#include "base/Exceptions.h"
#include "base/Prompter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

// The whole argument after its first character has to match: "-automation" and "/AUTOMATION" are
// the same switch, "--automation" is not. The length test also keeps arg[0] off an empty argument.
bool HasCommandLineSwitch(const QStringList& arguments, QStringView name) {
    for (const QString& arg : arguments) {
        if (arg.size() < 2 || (arg[0] != u'-' && arg[0] != u'/')) continue;
        if (QStringView(arg).mid(1).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The order of the tests is the precedence: with both -automation and -regserver given, the
// program serves and registers nothing.
TStartMode StartModeFromArguments(const QStringList& arguments) {
    if (HasCommandLineSwitch(arguments, u"AUTOMATION") || HasCommandLineSwitch(arguments, u"EMBEDDING"))
        return TStartMode::smAutomation;
    if (HasCommandLineSwitch(arguments, u"REGSERVER")) return TStartMode::smRegServer;
    if (HasCommandLineSwitch(arguments, u"UNREGSERVER")) return TStartMode::smUnregServer;
    return TStartMode::smStandalone;
}

QString AutomationServiceFilePath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/dbus-1/services/") + kAutomationService + QStringLiteral(".service");
}

QString AutomationServiceFileText(const QString& program) {
    // A line break would end the Exec line and let the rest of the path be read as further lines
    // of the file.
    if (program.contains(u'\n') || program.contains(u'\r'))
        throw EAppError(QStringLiteral("The program path can not be written into the automation service file."));
    // The bus reads Exec in two steps, as a desktop entry's Exec is read:
    // first the file's own escapes, where a backslash is written doubled and
    // "\$" is refused; then the command line like a shell, where inside double
    // quotes these four stand behind a backslash. So "$" is written as two
    // backslashes and "$", a backslash as four.
    QString quoted;
    for (QChar c : program) {
        if (c == u'\\' || c == u'"' || c == u'$' || c == u'`') quoted += QStringLiteral("\\\\");
        quoted += c == u'\\' ? QStringLiteral("\\\\") : QString(c);
    }
    // Both values are filled in by one arg call, so a "%1" or "%2" inside the program path stays
    // as it is.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" -automation\n").arg(kAutomationService, quoted);
}

TComServer::TComServer(const QStringList& arguments, QObject* parent)
    : TComServer(StartModeFromArguments(arguments), parent) {}

TComServer::TComServer(TStartMode startMode, QObject* parent) : QObject(parent), startMode_(startMode) {
    // The quit is queued, so it runs from the event loop after the release that caused it has
    // returned.
    quit_ = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
}

TComServer::~TComServer() { Withdraw(); }

// Serve creates the objects, so a factory added while the server is already serving is not
// exported until a later Serve.
void TComServer::AddClassFactory(TClassFactory factory) { factories_.push_back(std::move(factory)); }

int TComServer::ObjectCreatedOrFreed(bool created) {
    if (created) return ++objectCount_;
    int count = objectCount_.load();
    // A failed exchange reloads count. If two threads release at count 1, one moves it to 0 and
    // handles the last release; the other then sees 0 and leaves below.
    while (count > 0 && !objectCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) return 0;  // an unbalanced release must not end a program that still serves
    if (count - 1 == 0) HandleLastRelease();
    return count - 1;
}

// A client counts once, however many calls it makes. Before Serve there is no watcher; the name is
// only remembered, and Serve watches it later.
void TComServer::ClientCalled(const QString& busName) {
    if (busName.isEmpty() || clients_.contains(busName)) return;
    clients_.insert(busName);
    if (watcher_) watcher_->addWatchedService(busName);
    // Has to come before the check below: ClientGone takes this count back, and at zero it would
    // return without handling the last release.
    ObjectCreatedOrFreed(true);
    // A client that left before the watch reached the bus sends no signal any
    // more; the bus answers in order, so asking after the watch misses none.
    if (watcher_) {
        QDBusConnectionInterface* names = watcher_->connection().interface();
        if (names && !names->isServiceRegistered(busName).value()) ClientGone(busName);
    }
}

void TComServer::ClientGone(const QString& busName) {
    // Both the watcher's signal and the check in ClientCalled can report the same departure; only
    // the first finds the name, so the count drops once.
    if (!clients_.remove(busName)) return;
    if (watcher_) watcher_->removeWatchedService(busName);
    ObjectCreatedOrFreed(false);
}

void TComServer::HandleLastRelease() {
    bool shutdown = StartedByAutomation();
    if (onLastRelease_) {
        // ClientGone gets here as a slot, and Qt does not support exceptions that leave a slot.
        try {
            onLastRelease_(shutdown);
        } catch (...) {
            // the decision taken so far stands
        }
    }
    if (shutdown && quit_) quit_();
}

// Resolves symbolic links, so the service file names the real program. canonicalFilePath is empty
// when the file no longer exists; the unresolved path is used then.
QString TComServer::ServerFileName() const {
    const QString program = QCoreApplication::applicationFilePath();
    const QString canonical = QFileInfo(program).canonicalFilePath();
    return canonical.isEmpty() ? program : canonical;
}

void TComServer::UpdateRegistration(bool doRegister) {
    const QString path = AutomationServiceFilePath();
    if (doRegister) {
        const QString text = AutomationServiceFileText(ServerFileName());
        // QSaveFile replaces the target only at commit, so a failed write keeps the former service
        // file. The directory has to exist before open, hence mkpath first.
        QSaveFile file(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
            file.write(text.toUtf8()) < 0 || !file.commit())
            throw EAppError(QStringLiteral("Can not write the automation service file %1: %2").arg(path, file.errorString()));
    } else if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw EAppError(QStringLiteral("Can not remove the automation service file %1").arg(path));
    }
}

void TComServer::InitializeServer() {
    switch (startMode_) {
    case TStartMode::smRegServer:
        UpdateRegistration(true);
        return;
    case TStartMode::smUnregServer:
        // Unlike registering, which passes its error on, a failed removal only leaves a warning.
        try {
            UpdateRegistration(false);
        } catch (const EAppError& e) {
            qWarning("%s", qPrintable(e.Message()));
        }
        return;
    // Standalone and automation starts both serve.
    default:
        Serve();
    }
}

bool TComServer::Serve() {
    if (serving_) return true;
    serveFailure_.clear();
    serviceTaken_ = false;
    QDBusConnection bus = Connection();
    if (!bus.isConnected()) {
        serveFailure_ = QStringLiteral("There is no session bus; automation is not served: ") + bus.lastError().message();
        qWarning("%s", qPrintable(serveFailure_));
        return false;
    }
    // The objects are exported before the name is taken, so a client that sees the name finds them
    // in place. One that can not be exported is dropped and the others go on.
    for (const TClassFactory& factory : factories_) {
        if (!factory.Create) continue;
        std::unique_ptr<QObject> object = factory.Create();
        if (!object || !bus.registerObject(factory.Path, factory.Interface, object.get(), factory.Options)) {
            qWarning("Can not export the automation object at %s", qPrintable(factory.Path));
            continue;
        }
        exported_.push_back(std::move(object));
    }
    if (!bus.registerService(kAutomationService)) {
        // Both editions serve under the one name: the program that took it
        // first keeps it, and this one says so.
        QDBusConnectionInterface* names = bus.interface();
        // Tells a name held by another program from a request that failed for some other reason.
        serviceTaken_ = names && names->isServiceRegistered(kAutomationService).value();
        serveFailure_ = serviceTaken_
                            ? QStringLiteral("Another running copy of Velmora (this edition or the other) already "
                                             "serves automation on the session bus as %1; this copy does not.")
                                  .arg(kAutomationService)
                            : QStringLiteral("Can not take the bus name %1: %2")
                                  .arg(kAutomationService, bus.lastError().message());
        qWarning("%s", qPrintable(serveFailure_));
        serving_ = true;  // let Withdraw take the objects down again
        Withdraw();
        return false;
    }
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // Withdraw keeps clients_, so clients counted earlier need a watch on the new watcher.
    for (const QString& client : std::as_const(clients_)) watcher_->addWatchedService(client);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TComServer::ClientGone);
    serving_ = true;
    return true;
}

void TComServer::Withdraw() {
    if (!serving_) return;
    serving_ = false;
    delete watcher_;
    watcher_ = nullptr;
    QDBusConnection bus = Connection();
    if (bus.isConnected()) {
        bus.unregisterService(kAutomationService);
        for (const TClassFactory& factory : factories_) bus.unregisterObject(factory.Path);
    }
    // The objects are freed after their paths are unregistered, and also when the bus connection
    // is lost.
    exported_.clear();
}

namespace {
std::unique_ptr<TComServer> gComServer;
bool gInitHookInstalled = false;
}  // namespace

TComServer* ComServer() { return gComServer.get(); }

void CreateComServer() { CreateComServer(QCoreApplication::arguments().mid(1)); }

void CreateComServer(const QStringList& arguments) { CreateComServer(StartModeFromArguments(arguments)); }

void CreateComServer(TStartMode startMode) {
    // Destroys the old server, and so withdraws it, before the new one is built; assigning alone
    // would build the new one first.
    gComServer.reset();
    gComServer = std::make_unique<TComServer>(startMode);
    gInitHookInstalled = true;
}

void InitComServer() {
    if (gComServer) gComServer->InitializeServer();
}

void ReleaseComServer() {
    ConfirmCloseWithActiveObjects();
    gComServer.reset();
    gInitHookInstalled = false;
}

// True means closing may go on. The question appears only while objects are counted and the server
// is interactive.
bool ConfirmCloseWithActiveObjects() {
    if (!gComServer || gComServer->ObjectCount() == 0 || !gComServer->Interactive()) return true;
    return Prompter().MessageDlg(
               QStringLiteral("There are still active COM objects in this application.  One or more clients may have "
                              "references to these objects, so manually closing this application may cause those "
                              "client application(s) to fail.\r\n\r\nAre you sure you want to close this application?"),
               TMsgDlgType::mtWarning, mbYes | mbNo, 0) == mrYes;
}

void ApplicationInitialize() {
    // Does nothing unless CreateComServer ran and ReleaseComServer has not. A repeated call while
    // serving is harmless, as Serve returns at once.
    if (gInitHookInstalled) InitComServer();
}

bool CallerIsOurUser(const QDBusConnection& bus, const QString& busName) {
    return CallerIsOurUser(
        [&bus](const QString& name) -> std::optional<uint> {
            // No connection or a failed reply gives no uid, which the overload below answers with
            // false.
            if (!bus.isConnected() || !bus.interface()) return std::nullopt;
            const QDBusReply<uint> uid = bus.interface()->serviceUid(name);
            return uid.isValid() ? std::optional<uint>(uid.value()) : std::nullopt;
        },
        busName);
}

bool CallerIsOurUser(const std::function<std::optional<uint>(const QString&)>& uidOf, const QString& busName) {
    if (busName.isEmpty() || !uidOf) return false;
    const std::optional<uint> uid = uidOf(busName);
    // has_value keeps an unknown caller apart from uid 0, which is a real user.
    return uid.has_value() && *uid == static_cast<uint>(::getuid());
}

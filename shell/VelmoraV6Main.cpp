// VelmoraV6: the address book of a working directory in its main window.
#include "DmG.h"
#include "Exceptions.h"
#include "ProgramIcon.h"
#include "QtPrompter.h"
#include "Startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // Every window without an icon of its own shows the program's.
    QApplication::setWindowIcon(ProgramIcon());
#ifdef VELMORA_FILE_VERSION
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_FILE_VERSION));
#endif
    // A failure of the sequence itself is reported here; the process then ends non-zero.
    QString failure;
    try {
        TStartupHooks hooks;
        return RunVelmoraV6(app.arguments().mid(1), hooks);
    } catch (const Exception& e) {
        failure = ExceptionReport(e);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("Unknown failure");
    }
    std::fprintf(stderr, "VelmoraV6: %s\n", failure.toLocal8Bit().constData());
    TQtPrompter().MessageDlg(failure, TMsgDlgType::mtError, mbOK, 0);
    return 3;
}

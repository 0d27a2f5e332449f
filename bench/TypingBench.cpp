// What a character typed into an editor row costs: typed into an e-mail row
// (whose action button follows the value) beside the same typed into a row
// without an action (the floor), in the running program's person editor,
// with a per-user registry.ini of about 190 KB, rounds taking turns. Typing
// into a row sets the action button up once, not per character, so the two
// cost the same. With PLUGINS as second argument the action plug-ins are
// on and a Mobile row, whose plug-in's programs join the button's menu, is
// measured.
//   velmora_bench_typing [ROUNDS] [PLUGINS]   (offscreen unless QT_QPA_PLATFORM is set)
#include "BenchBook.h"
#include "FormPeople.h"
#include "FrameField.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "app/Startup.h"
#include "data/DbSettings.h"
#include "main/ActionCommands.h"
#include "main/FormMain.h"
#include "settings/GlobalVar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kCharacters = 250;
constexpr int kBatches = 4;

// About 190 KB of keys and values, as a desktop that kept many window
// layouts and lists leaves the file; the mail client's key is not there.
void WriteRegistry(const QString& configHome) {
    QDir().mkpath(configHome + QStringLiteral("/Velmora"));
    QFile file(configHome + QStringLiteral("/Velmora/registry.ini"));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write registry.ini");
    QByteArray text;
    for (int key = 0; text.size() < 190 * 1024; ++key) {
        text += "[HKEY_CURRENT_USER\\Software\\Velmora\\History\\" + QByteArray::number(key) + "]\n";
        for (int value = 0; value < 8; ++value)
            text += "Entry" + QByteArray::number(value) + "=Some remembered text number " + QByteArray::number(value) +
                    "\n";
    }
    file.write(text);
}

// The milliseconds per character typed into the row's value box (digits:
// every row type takes them), over batches of a value's length.
double PerCharacter(TFrmField* row) {
    QLineEdit* box = row->GetEditBox();
    box->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    double ms = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        box->clear();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCharacters; ++i) QTest::keyClick(box, char('0' + i % 10));
        ms += double(timer.nsecsElapsed()) / 1e6;
        if (box->text().size() != kCharacters) throw std::runtime_error("the row did not take every character");
    }
    box->clear();
    return ms / (kCharacters * kBatches);
}

// A plug-in for the Mobile field with two programs, in Folder/mobile.
void WritePlugin(const QString& folder) {
    QDir().mkpath(folder + QStringLiteral("/mobile"));
    QFile file(folder + QStringLiteral("/mobile/plugin.xml"));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write plugin.xml");
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plugin><info><name>Mobile tools</name>"
               "<fieldNameToAct>Mobile</fieldNameToAct></info><programs>"
               "<program label=\"Search\" type=\"url\" urlHead=\"https://search.example/?q=\"/>"
               "<program label=\"Dial\" type=\"url\" urlHead=\"https://dial.example/?n=\"/></programs></plugin>");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const bool plugins = argc > 2 && std::strcmp(argv[2], "PLUGINS") == 0;
    QTemporaryDir root;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, (root.path() + u'/' + QLatin1String(name)).toUtf8());
    WriteRegistry(root.path() + QStringLiteral("/XDG_CONFIG_HOME"));
    const QString folder = root.path() + QStringLiteral("/book");
    QDir().mkpath(folder);

    TStartupHooks hooks;
    hooks.InstallPrompter = false;
    hooks.InstanceName = QStringLiteral("velmora-bench-typing-") + QString::number(QCoreApplication::applicationPid());
    TFmMain* shown = nullptr;
    const QString pluginFolder = root.path() + QStringLiteral("/ActionPlugin/");
    if (plugins) WritePlugin(pluginFolder);
    hooks.BeforeShow = [&](TFmMain& main) {
        shown = &main;
        if (!plugins || !StationSettings || !DbSettings) return;
        // As the options dialog leaves it: stored with the book, read at the first show.
        main.ActionCommands()->PluginFolder = pluginFolder;
        StationSettings->EnableActionPlugin = true;
        DbSettings->SaveSettings();
    };
    int result = 0;
    hooks.RunMessageLoop = [&] {
        try {
            if (!shown) throw std::runtime_error("no main window");
            StationSettings->EmailerTypeAsInt = 0;
            shown->activateWindow();
            // Offscreen, a window may never be told it is active; typing goes to it all the same.
            (void)QTest::qWaitForWindowActive(shown);
            TFmPeople* editor = shown->FormFactory()->ShowPerson(-1);
            if (!editor) throw std::runtime_error("no person editor");
            // A name, so that closing the program saves the person without a question.
            editor->EdFullName->setText(QStringLiteral("Bench Typist"));
            TFrmSection* section = editor->Sections()->AddSection(QStringLiteral("Bench"));
            TFrmField* acting = section->AddField(plugins ? QStringLiteral("Mobile") : QStringLiteral("Email"), {}, 0);
            TFrmField* plain = section->AddField(QStringLiteral("Remark"), {}, 0);
            PerCharacter(acting);
            PerCharacter(plain);
            std::vector<double> ratios;
            for (int round = 1; round <= rounds; ++round) {
                const double a = PerCharacter(acting);
                const double p = PerCharacter(plain);
                std::printf("round %d: %s row %.3f ms a character, row without an action %.3f ms\n", round,
                            plugins ? "Mobile (plug-ins on)" : "e-mail", a, p);
                std::fflush(stdout);
                ratios.push_back(a / p);
            }
            ReportRatio(plugins ? "typing_mobile_row_with_plugins_vs_plain_row" : "typing_email_row_vs_plain_row",
                        ratios, " (target <= 1.1)");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora_bench_typing: %s\n", e.what());
            result = 1;
        }
        if (shown) shown->close();
        return 0;
    };
    if (RunVelmoraV6({QStringLiteral("changedir"), folder}, hooks) != 0) {
        std::fprintf(stderr, "velmora_bench_typing: the start-up failed\n");
        return 1;
    }
    return result;
}

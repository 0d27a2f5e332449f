/*
 * Runs the action plug-in manager over a temporary copy of sample plug-ins and checks what it
 * loads, which menu items it builds and what each item starts. The fixture builds the folder
 * before each test. Load fills the manager and indexes its plug-ins by name, and it has to run
 * before the lookup helpers. Programs are run either through a menu item or directly through
 * RunProgram. A recording launcher stands in for the desktop, so started programs and urls are
 * only noted, while libraries are really loaded into the test process.
 */
#include "launch/ActionPlugin.h"
#include "launch/MapServices.h"
#include "launch/RecordingLauncher.h"

#include "base/Exceptions.h"
#include "ScriptedPrompter.h"

#include <QDirIterator>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kData = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/plugins/");

// The shipped sample plug-ins copied under a temporary "ActionPlugin" folder,
// with an empty folder and a file outside beside them.
class ActionPlugins : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        // The slash at the end belongs to root: the code below appends folder and file names to it
        // directly.
        root = temp.filePath(QStringLiteral("ActionPlugin/"));
        // The iterator yields files only, so each target's parent folders are made before the
        // copy. mkpath also succeeds where the folder already exists.
        QDirIterator it(kData, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = root + QDir(kData).relativeFilePath(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::copy(file, target));
        }
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("i-empty")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("h-escape/sub")));
        Touch(temp.filePath(QStringLiteral("outside.sh")));
        Touch(root + QStringLiteral("h-escape/sub/ok.sh"));
        // The link's own path lies inside the plug-in folder and its target outside, so a check of
        // the path text alone would accept it.
        ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("outside.sh")), root + QStringLiteral("h-escape/link.sh")));
    }
    static void Touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // The pointers in byName belong to the manager. The map is filled once here, and a later
    // LoadFromFolder in a test does not refresh it.
    void Load() {
        ASSERT_TRUE(manager.LoadFromFolder(root));
        for (TActionPlugin* plugin : manager.Plugins()) byName[plugin->name] = plugin;
    }
    // The plug-in must be a loaded one, since value() gives null for an unknown name and the
    // result is dereferenced.
    const TProgramInfo& Program(const QString& plugin, const QString& label) {
        for (const TProgramInfo& p : byName.value(plugin)->programs)
            if (p.label == label) return p;
        // Static, because the function returns a reference that must outlive the call. ADD_FAILURE
        // marks the test failed without returning, so it also works in a function that has a
        // result.
        static TProgramInfo none;
        ADD_FAILURE() << "no program " << label.toStdString();
        return none;
    }
    // The message of the failure of running a program; empty when it ran.
    QString Failure(const QString& plugin, const QString& label) {
        // Only the program's own error type is turned into a text. Another exception passes
        // through and fails the test.
        try {
            manager.RunProgram(*byName.value(plugin), Program(plugin, label));
        } catch (const EAppError& e) {
            return e.Message();
        }
        return QString();
    }
    // Texts are compared as the action holds them, with the ampersand doubled for the menu: the
    // label "Search & find" is listed as "Search && find".
    static QStringList Captions(const QMenu& menu) {
        QStringList captions;
        for (QAction* a : menu.actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return captions;
    }

    QTemporaryDir temp;
    QString root;
    TScriptedPrompter prompter;
    TActionPluginManager manager;
    QMap<QString, TActionPlugin*> byName;
};

TEST_F(ActionPlugins, LoadsTheReadableOnesAndNamesTheSkippedInOneWarning) {
    Load();
    QStringList names;
    for (TActionPlugin* plugin : manager.Plugins()) names << plugin->name;
    // The expected order follows the folder names, for instance a-mobile before d-map before
    // h-escape. Skipped folders leave no entry.
    EXPECT_EQ(names, (QStringList{"Mobile tools", "Second mobile tools", "Both", "Map tools", "Escapes"}));

    ASSERT_EQ(prompter.Messages.size(), 1);
    const QString warning = prompter.Messages[0];
    EXPECT_TRUE(warning.startsWith("These action plug-ins were skipped:")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("e-malformed")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("f-badlocal")) << warning.toStdString();
    EXPECT_FALSE(warning.contains("g-noinfo")) << warning.toStdString();   // no info: skipped silently

    const TActionPlugin& mobile = *byName["Mobile tools"];
    EXPECT_EQ(mobile.version, "1.2");
    EXPECT_EQ(mobile.author, "Ann Lee");
    EXPECT_EQ(mobile.authorWebsite, "https://plugins.example/");
    EXPECT_EQ(mobile.description, "Search and dial a mobile number");
    EXPECT_EQ(mobile.folder, root + "a-mobile/");
    ASSERT_EQ(mobile.programs.size(), 6);
    const TProgramInfo& dial = mobile.programs[2];
    EXPECT_EQ(dial.label, "Dial by script");
    EXPECT_EQ(dial.type, "wsh");
    EXPECT_EQ(dial.scriptOptions, "//nologo");
    EXPECT_EQ(mobile.programs[1].local, 1);
    EXPECT_EQ(mobile.programs[0].urlTail, "&x=1");

    // One kind only: a field name wins over an action type.
    EXPECT_EQ(byName["Both"]->fieldNameToAct(), "Phone");
    EXPECT_EQ(byName["Both"]->actionTypeToAct(), "");
    EXPECT_EQ(manager.FindByFieldName("Mobile"), &mobile);   // the first of two
    EXPECT_EQ(manager.FindByFieldName("mobile"), nullptr);   // letter case counts
    EXPECT_EQ(manager.FindByActionType("map"), byName["Map tools"]);
    EXPECT_EQ(manager.FindByFieldName(""), nullptr);
    // "Both" has an empty action type, so a plain comparison with an empty text would find it. An
    // empty name has to match nothing.
    EXPECT_EQ(manager.FindByActionType(""), nullptr);

    // A folder without subfolders loads nothing and says so; another load appends.
    EXPECT_FALSE(manager.LoadFromFolder(root + "i-empty"));
    EXPECT_FALSE(manager.LoadFromFolder(root + "missing"));
    EXPECT_TRUE(manager.LoadFromFolder(root));
    // Five from Load and five from the second run over the same folder. The two failed loads in
    // between neither added nor cleared anything.
    EXPECT_EQ(manager.Plugins().size(), 10);
}

TEST_F(ActionPlugins, TheMenuGetsTheDefaultActionASeparatorAndThePrograms) {
    Load();
    QMenu menu;
    // addAction does not take ownership of an existing action, so this one stays with the test and
    // has to survive the manager's refilling of the menu.
    QAction own(QStringLiteral("Own item"));
    menu.addAction(&own);
    QAction call(QStringLiteral("Call"));
    int calls = 0;
    QObject::connect(&call, &QAction::triggered, [&calls] { ++calls; });

    ASSERT_TRUE(manager.FillMenuForFieldName("Mobile", &menu, &call));
    EXPECT_EQ(Captions(menu), (QStringList{"Own item", "Call (F9)", "-", "Search && find", "Dial", "Dial by script",
                                           "Message", "Dialer", "Nothing"}));
    EXPECT_EQ(menu.actions()[3]->toolTip(), "Search the web");
    // Index 1 is the default item behind "Own item". Triggering it must reach the caller's action,
    // which the counter shows.
    menu.actions()[1]->trigger();
    EXPECT_EQ(calls, 1);

    // Filling again first removes what the manager added, nothing else.
    ASSERT_TRUE(manager.FillMenuForActionType("map", &menu, nullptr));
    // Without a default action the separator still comes, as it depends on the menu already having
    // an item.
    EXPECT_EQ(Captions(menu), (QStringList{"Own item", "-", "Address to library", "Value to library", "Other function",
                                           "Missing function", "Not a library", "Windows library"}));
    EXPECT_FALSE(manager.FillMenuForFieldName("Home", &menu, &call));
    // Own item, separator and six programs make 8. A failed fill does not even remove the items of
    // the fill before it.
    EXPECT_EQ(menu.actions().size(), 8);   // no plug-in: the menu stays

    QMenu empty;
    ASSERT_TRUE(manager.FillMenuForFieldName("Phone", &empty, nullptr));
    EXPECT_EQ(Captions(empty), QStringList{"Phone only"});   // no separator in an empty menu
    for (QAction* a : empty.actions()) EXPECT_EQ(a->property("tag").toInt(), 10);
}

TEST_F(ActionPlugins, ProgramsGetTheValueAsOneArgument) {
    Load();
    // Spaces, a semicolon, a command substitution, quotes and a line break: a shell or a splitting
    // step in between would turn this into several arguments or run part of it.
    const QString value = QStringLiteral("555 1234; $(rm -rf ~) \"x\"\n2");
    manager.Value = value;
    QMenu menu;
    ASSERT_TRUE(manager.FillMenuForFieldName("Mobile", &menu, nullptr));
    TRecordingLauncher launcher;
    // Six items are triggered but five launches are expected: "Nothing" starts nothing and raises
    // no error.
    for (QAction* a : menu.actions()) a->trigger();

    const QString folder = root + "a-mobile/";
    // The plug-in's script options, "//nologo" for "Dial by script", do not show up among the
    // arguments. The url tail "&x=1" is added after the encoded value and is not encoded itself.
    const QList<TLaunch> expected = {
        {TLaunch::lkOpenUrl, "https://search.example/?q=" + PercentEncodeEveryByte(value) + "&x=1", {}, {}},
        {TLaunch::lkStart, QFileInfo(folder + "dial.sh").absoluteFilePath(), {value}, {}},
        {TLaunch::lkStart, folder + "dial.sh", {value}, folder},   // a script runs from its folder
        {TLaunch::lkStart, "xmessage", {value}, {}},
        {TLaunch::lkStart, "/usr/bin/dialer", {value}, {}},
    };
    EXPECT_EQ(launcher.Launches, expected);

    // The url encoding writes every byte; an empty value gives a program no argument.
    launcher.Launches.clear();
    // U+00E9 is the two bytes C3 A9 in UTF-8, hence %C3%A9. Plain letters are encoded too: "ab"
    // becomes %61%62.
    manager.Value = QStringLiteral("\u00e9");
    manager.RunProgram(*byName["Mobile tools"], Program("Mobile tools", "Search & find"));
    manager.Value = QStringLiteral("ab");
    manager.RunProgram(*byName["Mobile tools"], Program("Mobile tools", "Search & find"));
    manager.Value.clear();
    manager.RunProgram(*byName["Mobile tools"], Program("Mobile tools", "Message"));
    EXPECT_EQ(launcher.OpenedUrls(),
              (QStringList{"https://search.example/?q=%C3%A9&x=1", "https://search.example/?q=%61%62&x=1"}));
    EXPECT_EQ(launcher.Launches.last().Arguments, QStringList());
}

TEST_F(ActionPlugins, AFileOutsideThePluginFolderIsRefused) {
    Load();
    TRecordingLauncher launcher;
    const char* refused[] = {"Parent script", "Absolute script", "Linked script", "Parent library",
                             "Parent program", "Backslash parent", "Drive"};
    for (const char* label : refused) {
        const QString failure = Failure("Escapes", label);
        EXPECT_TRUE(failure.contains("is not inside the plugin folder")) << label << ": " << failure.toStdString();
    }
    // The refusal has to come before the start, so an error text alone is not enough: nothing may
    // have been launched.
    EXPECT_TRUE(launcher.Launches.isEmpty());
    EXPECT_EQ(Failure("Escapes", "Inside"), QString());
    ASSERT_EQ(launcher.Launches.size(), 1);
    // The launched path is the resolved one, with links followed, so the expectation is resolved
    // the same way. The temporary folder's own path may contain a link.
    EXPECT_EQ(launcher.Launches[0].Target, QFileInfo(root + "h-escape/sub/ok.sh").canonicalFilePath());

    // A clicked item hands its failure to the main window's handler.
    QMenu menu;
    ASSERT_TRUE(manager.FillMenuForFieldName("Escape", &menu, nullptr));
    QStringList handled;
    // RunProgram throws to a direct caller, but an exception must not travel through Qt's signal
    // delivery, so a triggered item reports here with its action as the sender.
    manager.OnException = [&handled](QObject* sender, const std::exception& e) {
        handled << qobject_cast<QAction*>(sender)->text() + ": " + QString::fromUtf8(e.what());
    };
    menu.actions()[0]->trigger();
    ASSERT_EQ(handled.size(), 1);
    EXPECT_TRUE(handled[0].startsWith("Parent script: ../outside.sh is not inside")) << handled[0].toStdString();
}

TEST_F(ActionPlugins, LibrariesAreLoadedFromThePluginFolderOnly) {
    Load();
    const QString folder = root + "d-map/";
    // Both files hold only a shell script line, so they exist but cannot be loaded. "Address to
    // library" fails here as well and succeeds further down, once addr.so is built, so this loop
    // has to stay ahead of the build.
    Touch(folder + "broken.so");
    Touch(folder + "addr.dll");
    for (const char* label : {"Not a library", "Windows library", "Address to library"}) {
        const QString failure = Failure("Map tools", label);
        EXPECT_TRUE(failure.endsWith(" library can not be loaded. Please check the plugin folder."))
            << label << ": " << failure.toStdString();
    }

    QString compiler = QStandardPaths::findExecutable("cc");
    // The skip leaves the test at this point. The checks above need no compiler and have already
    // counted.
    if (compiler.isEmpty()) GTEST_SKIP() << "no C compiler to build a plug-in library";
    QFile source(temp.filePath("addr.c"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // The library writes each text it receives as 16-bit units including the closing zero (n + 1
    // units), so the reader can tell where one text ends and the next begins.
    source.write("#include <stdio.h>\n#include <stdlib.h>\n"
                 "typedef unsigned short u16;\n"
                 "static void put(FILE* f, const u16* s) { size_t n = 0; while (s[n]) ++n; fwrite(s, 2, n + 1, f); }\n"
                 "void ProcessData(const u16* v) { FILE* f = fopen(getenv(\"VELMORA_PLUGIN_OUT\"), \"wb\"); put(f, v); fclose(f); }\n"
                 "void ProcessAddressData(const u16* a, const u16* b, const u16* c, const u16* d, const u16* e,\n"
                 "                        const u16* g, const u16* h, const u16* i) {\n"
                 "  FILE* f = fopen(getenv(\"VELMORA_PLUGIN_OUT\"), \"wb\");\n"
                 "  put(f, a); put(f, b); put(f, c); put(f, d); put(f, e); put(f, g); put(f, h); put(f, i); fclose(f); }\n");
    source.close();
    // A valid library that exports neither function: it loads, and only the lookup of the function
    // can fail.
    QFile none(temp.filePath("none.c"));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.write("int velmora_nothing;\n");
    none.close();
    ASSERT_TRUE(QDir().mkpath(folder + "lib"));
    const QStringList builds[] = {
        {"-shared", "-fPIC", "-o", folder + "addr.so", source.fileName()},
        {"-shared", "-fPIC", "-o", folder + "lib/addr.so", source.fileName()},
        {"-shared", "-fPIC", "-o", folder + "none.so", none.fileName()},
    };
    for (const QStringList& arguments : builds) ASSERT_EQ(QProcess::execute(compiler, arguments), 0);

    const QString out = temp.filePath("received.bin");
    // The library runs inside this process, so its getenv sees the variable set here. It has to be
    // set before the first call.
    qputenv("VELMORA_PLUGIN_OUT", QFile::encodeName(out));
    auto received = [&out] {
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) return QStringList{"<not called>"};
        const QByteArray bytes = file.readAll();
        // Each text ends with a zero, so the split gives one part too many: "a", zero, "b", zero
        // yields "a", "b" and an empty rest, which is dropped. A single empty text still yields
        // one empty entry, distinct from "<not called>".
        QStringList texts = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                                .split(QChar(0));
        texts.removeLast();
        // Removing the file makes each reading stand for the calls since the last one. Otherwise
        // an old result would hide that a library was not called.
        file.remove();
        return texts;
    };

    // The cast assigns the address part of the manager alone and leaves its loaded plug-ins as
    // they are.
    static_cast<TAddressParts&>(manager) = TAddressParts{"Free text", "Suite 4", "12 High St", "Springfield", "",
                                                         "62701", "USA", "39.8,-89.6"};
    // The last character lies above U+FFFF and takes two 16-bit units, so the value also checks
    // that such a pair arrives whole.
    manager.Value = QStringLiteral("J\u00fcrgen \U0001F600");
    EXPECT_EQ(Failure("Map tools", "Address to library"), QString());
    // The free address text first, the coordinates last; an empty part is an empty text.
    EXPECT_EQ(received(),
              (QStringList{"Free text", "Suite 4", "12 High St", "Springfield", "", "62701", "USA", "39.8,-89.6"}));
    EXPECT_EQ(Failure("Map tools", "Value to library"), QString());
    EXPECT_EQ(received(), QStringList{manager.Value});
    manager.Value.clear();
    EXPECT_EQ(Failure("Map tools", "Value to library"), QString());
    EXPECT_EQ(received(), QStringList{""});
    // This program ends without an error and without a call that writes the file, unlike "Missing
    // function", which reports the name it could not find.
    EXPECT_EQ(Failure("Map tools", "Other function"), QString());
    EXPECT_EQ(received(), QStringList{"<not called>"});
    EXPECT_EQ(Failure("Map tools", "Missing function"), "ProcessData is not found.");
    qunsetenv("VELMORA_PLUGIN_OUT");
}

}  // namespace

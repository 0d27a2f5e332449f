// The road of an import through the real window, in either edition started
// through its real start-up, over a working directory whose vCard import map
// is the shipped one, the first release's as shipped, or that map edited.

#pragma once

#include "BookDump.h"
#include "LegacyTestBook.h"
#include "ShownProgramHooks.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "UserFolders.h"

#include "app/ComFormFactory.h"
#include "app/QtPrompter.h"
#include "app/Startup.h"
#include "data/DmG.h"
#include "main/FormMain.h"
#include "main/FormProgress.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

enum class TRoadEdition { Current, Legacy };
// The vCard import map of the working directory: the shipped one, the first
// release's as it was shipped, or the first release's edited by the user.
enum class TRoadMap { Shipped, FirstRelease, FirstReleaseEdited };

inline QByteArray ReadRoadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A contact's values (name, kind, name parts, notes, categories, field
// values), without the sections and fields they are in.
inline QStringList ValuesOf(const QString& contact) {
    QStringList values;
    for (QString line : contact.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u' ')) values << line.split(u'|');
        else if (line.startsWith(QLatin1String("  notes: ")) || line.startsWith(QLatin1String("  category: ")))
            values << line.section(QStringLiteral(": "), 1);
        else values << line.section(u'=', 1);
    }
    std::sort(values.begin(), values.end());
    return values;
}

inline bool ProgressWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFmProgress*>(w) && w->isVisible()) return true;
    return false;
}

// The messages shown while an import's progress window was still up; the
// file dialogs are the program's own, answered in the window as a user does.
struct TRoadPrompter : TScriptedPrompter {
    QStringList OverProgress;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override {
        if (ProgressWindowShown()) OverProgress << text;
        return TScriptedPrompter::MessageDlg(text, type, buttons, helpContext);
    }
    QString OpenFileName(const QString& caption, const QString& filter, const QString& folder) override {
        return TQtPrompter().OpenFileName(caption, filter, folder);
    }
};

class TImportRoad : public ::testing::TestWithParam<std::tuple<TRoadEdition, TRoadMap>> {
protected:
    TRoadEdition Edition() const { return std::get<0>(GetParam()); }
    TRoadMap MapKind() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedCwd = QDir::currentPath();
        folders = std::make_unique<TUserFolders>(root.path());
        work = root.filePath(QStringLiteral("Book"));
        QDir().mkpath(work + QStringLiteral("/templates"));
        // A working directory made by an earlier version has that version's map.
        QByteArray map = ReadRoadFile(TestDataPath(QStringLiteral("vcard/maps/ImportVCard-first-release.xml")));
        if (MapKind() == TRoadMap::FirstReleaseEdited) map.replace("<Sections>", "<Sections><!-- my own changes -->");
        if (MapKind() != TRoadMap::Shipped) {
            QFile file(work + QStringLiteral("/templates/ImportVCard.xml"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(map);
        }
        workMap = map;
        SetHooksToRunWhileShown(hooks, "velmora-import-road-test-", shown, whileRunning);
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        folders.reset();
    }

    // The edition's program on a new book of its own: the current edition
    // makes the working directory from its initial data, keeping the map
    // that is there; the legacy edition's folder holds the shipped templates
    // and the legacy edition's new book.
    int Run() {
        QDir::setCurrent(work);
        if (Edition() == TRoadEdition::Current) return RunVelmoraV6({QStringLiteral("changedir"), work}, hooks);
        const QDir shipped(QStringLiteral(VELMORA_DATASET_DIR "/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), work + QStringLiteral("/templates/") + name);
        const QString book = work + QStringLiteral("/legacy.fdb");
        QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/bin/LegacyData/default.fdb"), book);
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        return legacy::RunLegacyProgram({QStringLiteral("changedir"), work, QStringLiteral("changedb"), book}, hooks);
    }
    TDataModAbstract& Book() const {
        return Edition() == TRoadEdition::Legacy ? static_cast<TDataModAbstract&>(*legacy::GDm) : *GDm;
    }
    IExportLookups& Exports() const {
        return Edition() == TRoadEdition::Legacy ? static_cast<IExportLookups&>(legacy::GDm->Exports()) : GDm->Exports();
    }
    // The links between the book's contacts, as the editor's relationship tabs show them.
    IRelationships& Relations() const {
        return Edition() == TRoadEdition::Legacy ? legacy::GDm->Relationships() : GDm->Relationships();
    }

    // Tools > Import..., the tab (the vCard tab unless said), Import, the
    // file chosen in the file dialog; the same-name question answered with
    // Skip, other dialogs closed.
    void ImportThroughTheWindow(const QString& file, const QString& tab = QStringLiteral("TabVCard")) {
        AnsweringDialogs(file, [&] {
            shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
            auto* factory = dynamic_cast<TFormFactory*>(shown->FormFactory());
            ASSERT_NE(factory, nullptr);
            QWidget* facade = factory->FindForm(QStringLiteral("TFmImportFacade"));
            ASSERT_NE(facade, nullptr);
            auto* tabs = facade->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            tabs->setCurrentWidget(facade->findChild<QWidget*>(tab));
            prompter.Messages.clear();
            facade->findChild<QPushButton*>(QStringLiteral("BnImport"))->click();
            QCoreApplication::processEvents();
        });
    }

    // Runs Action while the dialogs it opens are answered: a file dialog
    // with the file, the same-name question with Skip, others closed.
    void AnsweringDialogs(const QString& file, const std::function<void()>& Action) {
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            progressSeen = progressSeen || ProgressWindowShown();
            QWidget* modal = QApplication::activeModalWidget();
            // The progress window is the import's own: its Cancel stays unpressed.
            if (!modal || modal->property("answered").toBool() || qobject_cast<TFmProgress*>(modal)) return;
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // The file typed whole, as a user may; tried again at the next
                // turn while the dialog stays open (it reads its folder in the
                // background), the folder set once.
                if (!files->property("folderSet").toBool()) {
                    files->setProperty("folderSet", true);
                    files->setDirectory(QFileInfo(file).absolutePath());
                }
                // Into its name edit: selectFile leaves the edit as it is
                // once the edit has the keyboard, and the dialog would wait.
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(file).absoluteFilePath());
                else
                    files->selectFile(QFileInfo(file).absoluteFilePath());
                static_cast<QDialog*>(files)->accept();   // as its Open button does
                return;
            }
            modal->setProperty("answered", true);
            if (QPushButton* skip = modal->findChild<QPushButton*>(QStringLiteral("TntButton3"))) {
                ++questions;
                skip->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        });
        answer.start();
        Action();
        answer.stop();
    }

    QTemporaryDir root;
    QString savedCwd;
    std::unique_ptr<TUserFolders> folders;
    QString work;
    QByteArray workMap;
    TStartupHooks hooks;
    TRoadPrompter prompter;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
    int questions = 0;
    bool progressSeen = false;
};


std::string RoadCaseName(const ::testing::TestParamInfo<std::tuple<TRoadEdition, TRoadMap>>& info);

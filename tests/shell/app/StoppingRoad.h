#pragma once
// A termination request (SIGTERM, as a logout or a shutdown sends it) or a
// kill meeting the running program on a desktop of its own, walked the same
// way in both editions (they share these windows):
// - an edit that cannot be saved: a new person of a name the book holds and
//   an e-mail address typed, the editor closed (Ctrl+W), and the request
//   while the first message or the question after it is up: the program
//   ends with exit 0, at once, and names on standard error what was not
//   saved;
// - a vCard import through Tools > Import... whose last card holds a great
//   many fields (100,000 and more): the request while that card is being
//   written (the main thread
//   does not come back to the event loop meanwhile) ends the program within
//   the deadline of closing, saying so; a kill ends it at once. The
//   contacts committed before stay, and the next start opens the book and
//   tells of the import cut off (the record of it is taken).

#include "DesktopSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

class TStoppingRoad : public TDesktopSession {
protected:
    // Start starts the program on its book and returns its main window;
    // Named counts the persons of a name in the book after the program
    // ended. Existing: a person's name the book holds.
    void ExpectSigtermNamesAnEditThatCannotBeSaved(const std::function<QString()>& Start, const QString& Existing,
                                                   const std::function<int(const QString&)>& Named) {
        const QString email = QStringLiteral("second.of.the.name@example.org");
        for (const bool atTheQuestion : {false, true}) {
            SCOPED_TRACE(atTheQuestion ? "at \"Do you want to save contact?\"" : "at the first message");
            const QString main = Start();
            ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
            Keys(QStringLiteral("ctrl+n"));
            QThread::msleep(700);
            Type(Existing);
            // From the name box to the e-mail row of the new person's first section.
            Keys(QStringLiteral("Tab Tab Tab Tab Tab Tab"));
            Type(email);
            Shot(atTheQuestion ? "unsaved-typed-2" : "unsaved-typed-1");
            // Ctrl+W closes the editor's window: the save fails on the name.
            Keys(QStringLiteral("ctrl+w"));
            QStringList boxes;
            ASSERT_TRUE(WaitFor([&] { return (boxes = Windows(QStringLiteral("Velmora"))).size() > 1; }, 10000))
                << "no message that the record is not saved";
            if (atTheQuestion) {
                const QString first = boxes.last();
                X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), first});
                Keys(QStringLiteral("Return"));
                ASSERT_TRUE(WaitFor([&] {
                    boxes = Windows(QStringLiteral("Velmora"));
                    return boxes.size() > 1 && !boxes.contains(first);
                }, 10000)) << "no question after the message";
            }
            QThread::msleep(300);
            Shot(atTheQuestion ? "unsaved-sigterm-at-the-question" : "unsaved-sigterm-at-the-message");
            QElapsedTimer clock;
            clock.start();
            program.terminate();
            ASSERT_TRUE(program.waitForFinished(20000));
            const qint64 took = clock.elapsed();
            const QString said = QString::fromUtf8(program.readAll());
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
            EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
            EXPECT_LT(took, 4000) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("The changes to the new contact \"%1\" are not saved").arg(Existing)))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("|Email \"%1\"").arg(email))) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("did not end within"))) << said.toStdString();
            EXPECT_EQ(Named(Existing), 1) << "the book holds the name once, as before";
        }
    }

    // WorkingDir is the folder Start starts the program in (where the
    // record of an import is kept); People counts the book's persons after
    // the program ended. The long card's fields are enough to keep the
    // edition busy well past the deadline.
    void ExpectALongCardEndsInTimeAndTheNextStartTellsOfIt(const std::function<QString()>& Start,
                                                           const QString& WorkingDir,
                                                           const std::function<int()>& People, int Fields) {
        const QString record = WorkingDir + QStringLiteral("/.velmora-import.ini");
        int before = -1;
        for (const int ending : {SIGTERM, SIGKILL}) {
            SCOPED_TRACE(ending == SIGTERM ? "SIGTERM" : "SIGKILL");
            // Cards of names of their own each time: none meets a name the book holds.
            const QString file = Path(ending == SIGTERM ? "long card.vcf" : "long card again.vcf");
            ASSERT_NO_FATAL_FAILURE(WriteCardsEndingInALongOne(file, ending == SIGTERM ? "Card" : "Again", Fields));
            QString main = Start();
            ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
            if (before < 0) {
                before = Ask("GetListedPeopleCount");
                ASSERT_GE(before, 0);
            }
            ASSERT_TRUE(ImportVcardsThroughTheMenu(main, file)) << "no open-file dialog from the vCard tab";
            // The small cards are in (their commits counted in the
            // record); the long card is being written.
            ASSERT_TRUE(WaitFor([&] { return RecordDone(record) >= kSmallCards - 500; }, 120000))
                << "the record never counted the small cards";
            QThread::msleep(1500);
            const int done = RecordDone(record);
            ASSERT_LT(done, kSmallCards + 1) << "the long card went in before the request";
            Shot(ending == SIGTERM ? "long-card-sigterm" : "long-card-sigkill");
            QElapsedTimer clock;
            clock.start();
            ::kill(pid_t(program.processId()), ending);
            ASSERT_TRUE(program.waitForFinished(30000));
            const qint64 took = clock.elapsed();
            const QString said = QString::fromUtf8(program.readAll());
            if (ending == SIGTERM) {
                // The deadline of closing, 5 seconds, and the end itself.
                EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
                EXPECT_EQ(program.exitCode(), 128 + SIGTERM) << said.toStdString();
                EXPECT_LT(took, 6500) << said.toStdString();
                EXPECT_GE(took, 4500) << said.toStdString();
                EXPECT_TRUE(said.contains(QStringLiteral("closing did not end within 5 seconds"))) << said.toStdString();
            } else {
                EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
            }
            EXPECT_EQ(People(), before + done) << "what was committed stays, and nothing else";
            ASSERT_TRUE(QFile::exists(record));

            // The next start opens the book, and tells of the import cut off once.
            main = Start();
            ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
            QStringList boxes;
            ASSERT_TRUE(WaitFor([&] { return (boxes = Windows(QStringLiteral("Velmora"))).size() > 1; }, 15000))
                << "nothing was told";
            EXPECT_FALSE(QFile::exists(record)) << "the record goes as it is told";
            Shot(ending == SIGTERM ? "long-card-told-after-sigterm" : "long-card-told-after-sigkill");
            X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), boxes.last()});
            Keys(QStringLiteral("Return"));
            ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Velmora")).size() == 1; }, 10000));
            EXPECT_EQ(Ask("GetListedPeopleCount"), before + done);
            ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();
            EXPECT_EQ(People(), before + done);
            // The next import starts from the book as it is now.
            before += done;
        }
    }

    // Tools > Import..., its vCard tab (the tab bar has the keyboard when
    // the window opens), "Each file contains multiple vCards" checked,
    // Import (Alt+P) and the file typed into the open-file dialog.
    bool ImportVcardsThroughTheMenu(const QString& main, const QString& file) {
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
        Keys(QStringLiteral("alt+t"));
        Keys(QStringLiteral("i"));
        QThread::msleep(700);
        Keys(QStringLiteral("Right Right Right"));
        Keys(QStringLiteral("Tab space"));
        Shot("vcard-tab");
        Keys(QStringLiteral("alt+p"));
        return ChooseInOpenDialog(file, QStringLiteral("Select multiple vCard  files"));
    }

    static constexpr int kSmallCards = 2500;
    // kSmallCards small cards ("Given 0000 Small" on), then one of that many
    // telephone numbers.
    static void WriteCardsEndingInALongOne(const QString& path, const QString& given, int fields) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray cards;
        for (int i = 0; i < kSmallCards; ++i)
            cards += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%2 %1 Small\r\nN:Small;%2 %1;;;\r\n"
                                    "EMAIL:card%1@example.org\r\nEND:VCARD\r\n")
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(given)
                         .toUtf8();
        cards += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1 Lotta Fields\r\nN:Fields;%1 Lotta;;;\r\n")
                     .arg(given)
                     .toUtf8();
        for (int i = 0; i < fields; ++i)
            cards += QStringLiteral("TEL;TYPE=HOME:+1 555 %1\r\n").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        cards += "END:VCARD\r\n";
        ASSERT_EQ(out.write(cards), cards.size());
    }
    // The contacts the record of the import under way counts; -1 without one.
    static int RecordDone(const QString& record) {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return -1;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(?m)^Done=(\\d+)")).match(QString::fromUtf8(file.readAll()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

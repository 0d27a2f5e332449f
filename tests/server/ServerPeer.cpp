// velmora_server_peer: a second program instance for the server tests (see
// ServerPeer.h for its commands). It runs the program's own start-up and
// windows; only the prompter (messages go to standard output) and the
// keyring (one in memory) are its own.
#include "ServerPeer.h"
#include "TypeInto.h"

#include "app/ComFormFactory.h"
#include "main/FormMain.h"
#include "lists/FormNav.h"
#include "FormPeople.h"
#include "FrameField.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "app/Startup.h"
#include "base/Prompter.h"
#include "data/DmG.h"
#include "xml/ImportXml.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

#include <cstdio>

namespace {

// Built on first use and kept for the life of the process, so all output shares one buffer and
// keeps its order.
QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

// Flushes after each line because the test at the other end of the pipe waits for whole lines. The
// text must hold no line break, or one answer line would be read as two.
void Say(const QString& line) {
    Out() << line << '\n';
    Out().flush();
}

// Shows nothing: every message is written out; questions take the answers
// a command queued (No when none), the password prompt the password of the
// environment (twice at most: a refused one is not typed for ever), the
// login name prompt the name it offers.
class TPeerPrompter : public IPrompter {
public:
    TPeerPrompter() { SetPrompter(this); }
    ~TPeerPrompter() override { SetPrompter(nullptr); }
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, int) override {
        // Line breaks become blanks to keep a message on one answer line: "Saved.\nGo on?" is
        // written as "message: Saved. Go on?".
        Say(QStringLiteral("message: ") + QString(text).replace(u'\n', u' ').replace(u'\r', u' '));
        // Queued answers go first, whatever buttons the dialog has, and leave YesNext as it is.
        if (!Answers.isEmpty()) return Answers.takeFirst();
        // YesNext is used up by the first question with a Yes button that finds no queued answer;
        // the one after it gets No again.
        if (buttons & mbYes) return YesNext ? (YesNext = false, mrYes) : mrNo;
        if (buttons & mbCancel) return mrCancel;
        return mrOk;
    }
    bool InputQuery(const QString& caption, const QString&, QString& value, bool masked) override {
        Say(QStringLiteral("asked: ") + caption + (masked ? QStringLiteral(" (masked)") : QString()));
        // The value stays as the caller filled it, so the offered name stands.
        if (caption == QLatin1String("Login name to the database")) return true;
        // The conditions run left to right, so the counter rises only for a password prompt with
        // the variable set. The first two prompts count 1 and 2 and are answered; the third counts
        // 3 and is refused. The counter is not set back between prompts.
        if (caption != QLatin1String("Login password to the database") ||
            !qEnvironmentVariableIsSet("VELMORA_PEER_PASSWORD") || ++passwordsTyped_ > 2)
            return false;
        value = qEnvironmentVariable("VELMORA_PEER_PASSWORD");
        return true;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(const QString&, const QString&) override { return {}; }
    bool YesNext = false;
    // The answers to the next questions, in order (modal results).
    QList<int> Answers;

private:
    int passwordsTyped_ = 0;
};

// Turns command lines into calls on the main window and the open person editor. It shares the
// prompter with main, so a command can set the answer before it makes a call that asks.
class TPeer {
public:
    explicit TPeer(TPeerPrompter& prompter) : prompter_(prompter) {}

    // Runs in place of the message loop: window events are handled while a command is carried out,
    // not while the next line is awaited. Ends at "quit" or at the end of the input, so closing
    // the pipe is enough to stop it.
    int Loop() {
        Say(QStringLiteral("ready"));
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line)) {
            // Splits at the first blank only: "name Robert Smith" gives the verb "name" and the
            // rest "Robert Smith".
            const qsizetype blank = line.indexOf(u' ');
            const QString verb = blank < 0 ? line : line.left(blank);
            const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
            if (verb == QLatin1String("quit")) break;
            try {
                Run(verb, rest);
            } catch (const Exception& e) {
                // A failed command is reported as a line of its answer; the closing "." still
                // follows and the loop goes on.
                Say(QStringLiteral("error ") + ExceptionReport(e));
            }
            // Pending events run before the closing ".", so a message they bring up still belongs
            // to this answer.
            QCoreApplication::processEvents();
            Say(QStringLiteral("."));
        }
        // The user closes the program (its preferences go into the book).
        if (Main && Main->isVisible()) Main->close();
        return 0;
    }

    // Null until the BeforeShow hook in main fills it; the commands use it without a check, so
    // they depend on that hook having run.
    TFmMain* Main = nullptr;

private:
    void Run(const QString& verb, const QString& rest) {
        if (verb == QLatin1String("open")) {
            editor_ = Main->FormFactory()->ShowPerson(rest.toLongLong());
            Say(editor_ ? QStringLiteral("ok ") + editor_->EdFullName->text() : QStringLiteral("error no editor"));
        } else if (verb == QLatin1String("name")) {
            TypeInto(Editor().EdFullName, rest);
            Say(QStringLiteral("ok"));
        } else if (verb == QLatin1String("field") || verb == QLatin1String("clear")) {
            const QStringList parts = rest.split(u'|');
            // Empty parts are kept, so "S|F|" passes with an empty value. Anything after a third
            // bar is dropped: "S|F|1|2" types "1".
            if (parts.size() < 2) throw EAppError(QStringLiteral("field needs section|field|value"));
            SetField(parts[0], parts[1], verb == QLatin1String("clear") ? QString() : parts.value(2));
            Say(QStringLiteral("ok"));
        } else if (verb == QLatin1String("save")) {
            // The id is read after the save has returned, so a new contact is reported as the
            // editor knows it by then.
            Say(Editor().SaveContact(true) ? QStringLiteral("saved %1").arg(Editor().GetContactId())
                                           : QStringLiteral("refused"));
        } else if (verb == QLatin1String("shown")) {
            Say(QStringLiteral("name ") + Editor().EdFullName->text());
            const TFrmSections& sections = *Editor().Sections();
            // A section without rows gives no line at all, since lines are written per field.
            for (int i = 0; i < sections.SectionCount(); ++i) {
                const TFrmSection* s = sections.GetSection(i);
                for (int j = 0; j < s->FieldCount(); ++j)
                    Say(QStringLiteral("field %1|%2|%3")
                            .arg(s->GetNameBox()->text(), s->GetField(j)->GetFieldName(), s->GetField(j)->GetFieldValue()));
            }
        } else if (verb == QLatin1String("discard")) {
            // Set before the call, because the question comes up inside it.
            prompter_.YesNext = true;
            Editor().DiscardChanges();
            Say(QStringLiteral("ok"));
        } else if (verb == QLatin1String("delete")) {
            prompter_.YesNext = true;
            Editor().DeleteContact();
            Say(QStringLiteral("ok"));
        } else if (verb == QLatin1String("list")) {
            // The people list, opened or read again as the user's refresh does.
            TFmNav* list = Main->FormFactory()->ShowPeopleList(0);
            Main->FormFactory()->RefreshPeopleList();
            // One pass may post further events; the repeated passes let those run too before the
            // rows are read.
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            for (const TContactListRow& row : list->LstPeople->Items()->Rows())
                Say(QStringLiteral("person %1|%2").arg(row.Text).arg(row.Id));
        } else if (verb == QLatin1String("answers")) {
            // The buttons the next questions are answered with.
            static const QMap<QString, int> results{{"yes", mrYes}, {"no", mrNo}, {"ok", mrOk}, {"cancel", mrCancel},
                                                    {"retry", mrRetry}, {"abort", mrAbort}};
            // A new command replaces what was left of the queue, so "answers" alone empties it.
            // "answers retry abort" queues mrRetry, then mrAbort; an unknown word takes its place
            // in the order as mrNone.
            prompter_.Answers.clear();
            for (const QString& word : rest.split(u' ', Qt::SkipEmptyParts)) prompter_.Answers << results.value(word, mrNone);
            Say(QStringLiteral("ok"));
        } else if (verb == QLatin1String("close")) {
            // The user closes the main window; it either goes or stays.
            Main->close();
            // Lets the events of the close run before the window's visibility decides the answer.
            QCoreApplication::processEvents();
            Say(Main->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        } else if (verb == QLatin1String("import")) {
            TXmlImportResult result;
            // The callback keeps the windows handling events during the import. The count of added
            // contacts follows "failed" as well as "imported".
            const bool done = ImportXmlFile(rest, GDm->ContactSink(), nullptr, result, [] { QCoreApplication::processEvents(); });
            Say(QStringLiteral("%1 %2").arg(done ? QStringLiteral("imported") : QStringLiteral("failed")).arg(result.Added));
        } else {
            throw EAppError(QStringLiteral("unknown command ") + verb);
        }
    }

    // Gives the commands the open editor, or an error line in the answer when there is none.
    TFmPeople& Editor() {
        if (!editor_) throw EAppError(QStringLiteral("no contact is open"));
        return *editor_;
    }

    void SetField(const QString& sectionName, const QString& fieldName, const QString& value) {
        TFrmSections& sections = *Editor().Sections();
        TFrmSection* section = sections.FindSection(sectionName);
        if (!section) section = sections.AddSection(sectionName);
        TFrmField* row = nullptr;
        // Stops at the first row of that name, so with duplicates the first one is filled.
        for (int j = 0; j < section->FieldCount() && !row; ++j)
            if (section->GetField(j)->GetFieldName() == fieldName) row = section->GetField(j);
        // The row is added empty and its value typed afterwards, so new and existing rows take the
        // same path.
        if (!row) row = section->AddField(fieldName, QString(), 0);
        TypeInto(row->GetEditBox(), value);
        // The sections frame tells the editor of a change when the row is left.
        if (!Editor().IsModified()) sections.OnChange(nullptr);
    }

    TPeerPrompter& prompter_;
    // Becomes null by itself when the form is deleted, which Editor() then reports.
    QPointer<TFmPeople> editor_;
};

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when it is built; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        Say(QStringLiteral("usage: velmora_server_peer WORKING-DIR"));
        return 2;
    }
    // The keyring, prompter, peer and hooks are locals that the start-up uses by pointer or
    // reference, so they must outlive the RunVelmoraV6 call.
    TMemoryKeyring keyring;
    SetKeyring(&keyring);
    TPeerPrompter prompter;
    TPeer peer(prompter);
    TStartupHooks hooks;
    hooks.InstallPrompter = false;
    // The process id gives peers running side by side different instance names.
    hooks.InstanceName = QStringLiteral("velmora-server-peer-") + QString::number(QCoreApplication::applicationPid());
    hooks.BeforeShow = [&](TFmMain& main) { peer.Main = &main; };
    hooks.RunMessageLoop = [&] { return peer.Loop(); };
    const int code = RunVelmoraV6({QStringLiteral("changedir"), QString::fromLocal8Bit(argv[1])}, hooks);
    // Takes the pointer back before the local keyring is destroyed.
    SetKeyring(nullptr);
    Say(QStringLiteral("ended %1").arg(code));
    return code;
}

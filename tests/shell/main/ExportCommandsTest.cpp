// The export, print and XSLT register commands as a user reaches them: the
// program started by RunVelmoraV6 on a book of its own, contacts selected in
// the people list, the commands triggered from the main window.

#include "lists/FormNav.h"
#include "main/ExportCommands.h"
#include "main/FormProgress.h"
#include "main/PrintCommands.h"
#include "launch/RecordingLauncher.h"
#include "export/ReportLayouts.h"
#include "EndedProcess.h"
#include "StartupFixture.h"
#include "WhenModal.h"
#include "base/XmlDom.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

namespace {

// A file that cannot be read gives the same empty result as an empty one, so the content checks
// fail without a separate test for existence.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries are included so that a leftover temporary file whose name starts with a dot shows
// up. Sorting by name lets tests compare whole lists.
QStringList FolderEntries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

// Replaces what the file held. The file is closed when the function returns, so the program can
// read it right after the call.
void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Exports and prints contacts through the main window's commands while the program runs. The steps
// in whileRunning add contacts, select them in the active people list, queue paths in
// prompter.Files and trigger a command. Each file question takes the next queued path, so the
// paths must be queued in the order the command asks for them. The files land in a temporary
// folder, and most of them are checked after Run has returned.
class ExportCommands : public Startup {
protected:
    // Only the window's direct children are searched, so an action of the same name deeper in the
    // window is not picked up.
    QAction* Command(const char* name) {
        return shown->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    void Trigger(const char* name) {
        QAction* action = Command(name);
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    qint64 AddPerson(const QString& given, const QString& surname, const QString& birthday = QString()) {
        const QString full = given + u' ' + surname;
        const TContactId id = GDm->Writes().InsertPerson(full, surname, given, QString(), full.left(1), QString(),
                                                         QString());
        const TSectionId section = GDm->Writes().InsertSection(u"Personal"_qs, QString(), 1, id);
        GDm->Writes().InsertField(u"Email"_qs, given.toLower() + u"@example.org"_qs, 1, section, id);
        GDm->Writes().InsertField(u"Mobile"_qs, u"555 01"_qs + QString::number(id.Value), 2, section, id);
        if (!birthday.isEmpty()) GDm->Writes().InsertField(u"Birthday"_qs, birthday, 3, section, id);
        return id.Value;
    }
    // The people list, refreshed, active and with every row selected.
    TFmNav* SelectAllPeople() {
        IMainForms* factory = shown->FormFactory();
        factory->ShowPeopleList(0);
        // The contacts are written straight to the database, so a list that was already open has
        // to be refreshed to show them.
        factory->RefreshPeopleList();
        auto* list = qobject_cast<TFmNav*>(factory->FindForm(u"TFmNav"_qs));
        if (!list) return nullptr;
        shown->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
        list->LstPeople->selectAll();
        return list;
    }
    QString Messages() const { return prompter.Messages.join(u'\n'); }
    QTemporaryDir out;
};

TEST_F(ExportCommands, TheSelectedContactsGoToXmlVCardICalendarCsvAndExcel) {
    const QString folder = out.filePath(u"cards"_qs);
    QDir().mkpath(folder);
    // The template decides the columns of the CSV and Excel exports: six contact fields, then the
    // Email field of the Personal section. Mobile and Birthday are not named and so stay out.
    const QString exportTemplate = out.filePath(u"template.xml"_qs);
    WriteText(exportTemplate, uR"(<VelmoraExport><FullName/><GivenName/><MidName/><SurName/><Title/><Notes/>
        <Sections><Section Name="Personal"><Fields><Field Name="Email"/></Fields></Section></Sections>
        </VelmoraExport>)"_qs);
    QStringList vcards, vcardsAgain;
    whileRunning = [&] {
        AddPerson(u"Ann"_qs, u"Lee"_qs);
        AddPerson(u"John"_qs, u"Smith"_qs, u"1980-12-30"_qs);
        AddPerson(u"A/B"_qs, u"Test"_qs, u"1990-06-15"_qs);
        ASSERT_NE(SelectAllPeople(), nullptr);

        prompter.Files << out.filePath(u"contacts.xml"_qs);
        Trigger("A_ExportToXml");

        // False writes one file per contact, so the path queued next is a folder. It is set to
        // true further down, where the path is a single file.
        StationSettings->vCardsSingleFile = false;
        // What an export into the folder that was killed left goes with the next one.
        WriteText(folder + QStringLiteral("/.velmora-%1-0123456789abcdef.tmp").arg(EndedProcessId()), u"BEGIN:VCARD"_qs);
        prompter.Files << folder;
        Trigger("A_ExportToVCard");
        // Read before the second export adds its files to the same folder.
        vcards = FolderEntries(folder);
        // A second export beside the first replaces nothing.
        prompter.Files << folder;
        Trigger("A_ExportToVCard");
        vcardsAgain = FolderEntries(folder);
        StationSettings->vCardsSingleFile = true;
        prompter.Files << out.filePath(u"all.vcf"_qs);
        Trigger("A_ExportToVCard");

        prompter.Files << out.filePath(u"birthdays.ics"_qs);
        Trigger("A_ExportToICS");

        // These exports ask twice, first for the template and then for the target, so two paths
        // are queued.
        prompter.Files << exportTemplate << out.filePath(u"contacts.csv"_qs);
        Trigger("A_ExportCSV");
        prompter.Files << exportTemplate << out.filePath(u"contacts.xlsx"_qs);
        Trigger("A_ExportToExcel");
        // A folder that is not there: told, nothing written.
        prompter.Files << exportTemplate << out.filePath(u"missing/contacts.csv"_qs);
        Trigger("A_ExportCSV");
    };
    EXPECT_EQ(Run(BookArguments()), 0);

    const TXmlDocument xml = TXmlDocument::ParseFile(out.filePath(u"contacts.xml"_qs));
    ASSERT_EQ(xml.DocumentElement().Name(), u"Velmora"_qs);
    QStringList names;
    for (const TXmlNode& c : xml.DocumentElement().FirstChild(u"Contacts"_qs).Children(u"Contact"_qs))
        names << c.Attribute(u"Name"_qs);
    // The contacts come in name order, not in the order they were added: A/B Test was added last.
    EXPECT_EQ(names, (QStringList{u"A/B Test"_qs, u"Ann Lee"_qs, u"John Smith"_qs}));
    EXPECT_FALSE(xml.ToString().contains(u"Action="_qs));

    // A slash cannot stand in a file name, so A/B Test becomes A_B Test. The exact list also shows
    // that the leftover temporary file, which FolderEntries would report, is gone.
    EXPECT_EQ(vcards, (QStringList{u"A_B Test.vcf"_qs, u"Ann Lee.vcf"_qs, u"John Smith.vcf"_qs}));
    // A name already taken gets " (2)" before the extension. It sorts ahead of the plain name
    // because a space comes before a dot.
    EXPECT_EQ(vcardsAgain, (QStringList{u"A_B Test (2).vcf"_qs, u"A_B Test.vcf"_qs, u"Ann Lee (2).vcf"_qs,
                                        u"Ann Lee.vcf"_qs, u"John Smith (2).vcf"_qs, u"John Smith.vcf"_qs}));
    // The shipped map writes the Personal section's e-mail and mobile.
    const QByteArray john = FileBytes(folder + u"/John Smith.vcf"_qs);
    // N holds the surname first, then the given name; the empty parts after them keep their
    // semicolons. Lines end in CR LF.
    EXPECT_TRUE(john.startsWith("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;John;;\r\nFN:John Smith\r\n")) << john.data();
    EXPECT_TRUE(john.contains("\r\nEMAIL;INTERNET:john@example.org\r\n")) << john.data();
    // The number ends in the contact's id, which the test does not know, so only its fixed start
    // is compared.
    EXPECT_TRUE(john.contains("\r\nTEL;CELL:555 01")) << john.data();
    EXPECT_EQ(FileBytes(out.filePath(u"all.vcf"_qs)).count("BEGIN:VCARD"), 3);

    const QByteArray ics = FileBytes(out.filePath(u"birthdays.ics"_qs));
    // Two events for three contacts: Ann Lee has no birthday and is named in a warning instead.
    EXPECT_EQ(ics.count("BEGIN:VEVENT"), 2) << ics.data();
    EXPECT_TRUE(ics.contains("CONTACT:John Smith\r\n")) << ics.data();
    EXPECT_TRUE(ics.contains("CONTACT:A/B Test\r\n")) << ics.data();
    EXPECT_TRUE(prompter.Messages.contains(u"Warning: These contacts have no birthday: Ann Lee."_qs)) << Messages().toStdString();

    // The last column's name joins the section, the field and a number. Empty fields keep their
    // commas, so John's row has two after "John" for the missing MidName and three after "Smith"
    // for Title and Notes.
    EXPECT_EQ(FileBytes(out.filePath(u"contacts.csv"_qs)),
              QByteArray("FullName,GivenName,MidName,SurName,Title,Notes,PersonalEmail0\r\n"
                         "A/B Test,A/B,,Test,,,a/b@example.org\r\n"
                         "Ann Lee,Ann,,Lee,,,ann@example.org\r\n"
                         "John Smith,John,,Smith,,,john@example.org\r\n"));
    // An xlsx file is a ZIP archive, and those begin with "PK". The sheet's content is not looked
    // at.
    EXPECT_TRUE(FileBytes(out.filePath(u"contacts.xlsx"_qs)).startsWith("PK"));
    // The failed export must not create the folder that was missing.
    EXPECT_FALSE(QDir(out.filePath(u"missing"_qs)).exists());
    EXPECT_TRUE(Messages().contains(u"Cannot create file"_qs)) << Messages().toStdString();
}

TEST_F(ExportCommands, TheXsltRegisterFillsTheMenuAndItsEntriesExport) {
    QStringList entries;
    QString html;
    QStringList opened;
    bool noListRefused = false;
    whileRunning = [&] {
        AddPerson(u"John"_qs, u"Smith"_qs);
        ASSERT_NE(SelectAllPeople(), nullptr);
        auto* menu = shown->findChild<QMenu*>(u"MiXsltExport"_qs);
        ASSERT_NE(menu, nullptr);
        // Separators count as actions too, so with the entries checked below index 2 is Contacts
        // to HTML and index 3 is Phones to HTML.
        for (QAction* a : menu->actions()) entries << (a->isSeparator() ? u"-"_qs : a->text());

        StationSettings->HtmlTarget = 0;
        prompter.Files << out.filePath(u"phones.html"_qs);
        menu->actions().value(3)->trigger();
        html = QString::fromUtf8(FileBytes(out.filePath(u"phones.html"_qs)));

        // Created after the first export, so opened covers only the two that follow.
        TRecordingLauncher launcher;
        StationSettings->HtmlTarget = 1;
        prompter.Files << out.filePath(u"contacts.html"_qs);
        menu->actions().value(2)->trigger();
        // No path is queued for this target: the program picks the file itself, and the test
        // learns its name from the launcher.
        StationSettings->HtmlTarget = 2;
        Trigger("A_ExportContactsHtml");
        // Copied out, because the launcher ends with the steps while the check comes after Run.
        opened = launcher.Targets(TLaunch::lkOpenFile);

        // Without an active contact list the commands refuse.
        shown->MdiArea()->closeAllSubWindows();
        // Closed windows are deleted later, by the event loop. Running those deletions now makes
        // sure the list is really gone when the command is triggered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompter.Messages.clear();
        Trigger("A_ExportToVCard");
        noListRefused = prompter.Messages ==
                        QStringList{u"Please make sure you have focus on a contacts list with contacts selected."_qs};
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(entries, (QStringList{u"Browse XSLT File..."_qs, u"-"_qs, u"Contacts to HTML"_qs, u"Phones to HTML"_qs}));
    EXPECT_TRUE(html.contains(u"John Smith"_qs)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"555 01"_qs)) << html.toStdString();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], out.filePath(u"contacts.html"_qs));
    // Read after the program has ended, so the file it chose must still be there by then.
    EXPECT_TRUE(QString::fromUtf8(FileBytes(opened[1])).contains(u"John Smith"_qs));
    EXPECT_TRUE(noListRefused) << Messages().toStdString();
}

TEST_F(ExportCommands, ARegisterOfAnotherRootIsToldAndTheStartGoesOn) {
    const QStringList arguments = BookArguments();
    // The first run, without steps of its own, sets up the book and its templates, so that the
    // register can be replaced. All three runs share the same arguments and so open the same book.
    ASSERT_EQ(Run(arguments), 0);
    const QString path = book + u"/templates/VelmoraXSLTRegister.xml"_qs;
    QFile::remove(path);
    // Well-formed XML with an item inside; only the root element is wrong, so the refusal must
    // come from the root.
    WriteText(path, u"<Other><Items><Item Title=\"x\" File=\"y.xsl\"/></Items></Other>"_qs);
    QStringList entries;
    whileRunning = [&] {
        for (QAction* a : shown->findChild<QMenu*>(u"MiXsltExport"_qs)->actions())
            entries << (a->isSeparator() ? u"-"_qs : a->text());
    };
    QDir::setCurrent(empty);
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_EQ(entries, (QStringList{u"Browse XSLT File..."_qs, u"-"_qs}));
    EXPECT_TRUE(prompter.Messages.contains(u"VelmoraXSLTRegister.xml is invalid for registering XSLT."_qs))
        << Messages().toStdString();
    // A missing register is copied back from the program's templates for the next start.
    QFile::remove(path);
    // The same steps run again and append to entries, so the result of the run before has to go.
    entries.clear();
    EXPECT_EQ(Run(arguments), 0);
    // The register copied back counts from the next start, so in this run the menu has only its
    // fixed entry, without a separator.
    EXPECT_EQ(entries, QStringList{u"Browse XSLT File..."_qs});
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(book + u"/templates/VelmoraXSLTRegister.xsd"_qs));
}

TEST_F(ExportCommands, PrintingTakes1500ContactsAndRefuses1501) {
    QList<int> previewed;
    QString customText;
    int previewPages = 0;
    whileRunning = [&] {
        const qint64 john = AddPerson(u"John"_qs, u"Smith"_qs);
        // One transaction for all inserts, committed before the list is refreshed. The contacts
        // are inserted directly and not with AddPerson, so they have no fields and print by name
        // alone.
        GDm->StartTransaction();
        // The numbers are padded to four digits, from Q Person 0000 to Q Person 1499, so that name
        // order is also number order. With John this makes 1501 contacts.
        for (int i = 0; i < 1500; ++i)
            GDm->ExecSql(u"insert into People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, "
                         "IsCompany, LevelBit) values (gen_id(GEN_PEOPLE_ID, 1), ?, 'P', 'Q', '', '', '', 'Q', 0, 1)"_qs,
                         {u"Q Person %1"_qs.arg(i, 4, 10, QChar(u'0'))});
        GDm->Commit();
        TFmNav* list = SelectAllPeople();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->SelectedIds().size(), 1501);
        auto* print = shown->findChild<TPrintCommands*>();
        ASSERT_NE(print, nullptr);
        // Kept so that the real preview can be put back for the last part. Until then a
        // replacement records the reports and no window opens.
        const auto preview = print->Preview;
        print->Preview = [&](const TContactReport& report) { previewed << int(report.Rows().size()); };

        Trigger("A_RpBasic");
        // Deselecting the last row brings the selection from 1501, one too many, to exactly 1500.
        // John is not in that row, so his two fields still count.
        list->LstPeople->selectionModel()->select(list->LstPeople->Items()->index(list->LstPeople->Count() - 1),
                                                  QItemSelectionModel::Deselect);
        ASSERT_EQ(list->SelectedIds().size(), 1500);
        Trigger("A_RpBasicWithNotes");

        // The custom print prints only the fields its template names, and
        // a contact without them by its name alone.
        list->LstPeople->ClearSelection();
        list->LstPeople->SetCurrentRow(list->LstPeople->Items()->FindId(john));
        list->LstPeople->selectionModel()->select(list->LstPeople->Items()->index(list->LstPeople->Items()->FindId(john)),
                                                  QItemSelectionModel::ClearAndSelect);
        // Row 1 is Q Person 0000, since John Smith sorts before the Q names and takes row 0.
        list->LstPeople->selectionModel()->select(list->LstPeople->Items()->index(1), QItemSelectionModel::Select);
        const QString custom = out.filePath(u"custom.xml"_qs);
        // The second section's name contains a quote and a piece of SQL. It has to be compared as
        // plain text, matches no section, and so John's mobile number is not printed.
        WriteText(custom, uR"(<VelmoraCustomPrint><Sections><Section Name="Personal"><Fields><Field Name="Email"/>
            </Fields></Section><Section Name="x' or 1=1 --"><Fields><Field Name="Mobile"/></Fields></Section>
            </Sections></VelmoraCustomPrint>)"_qs);
        print->Preview = [&](const TContactReport& report) {
            for (const TReportRow& row : report.Rows())
                customText += row.FullName + u':' + (row.HasField ? row.FieldName + u'=' + row.FieldValue : u"-"_qs) + u';';
        };
        prompter.Files << custom;
        Trigger("A_RpBasicWithTemplate");

        // The real preview, answered as a user closes it.
        print->Preview = preview;
        // Set up before the trigger, because the command does not return while the preview is
        // open. Rejecting the dialog lets the steps go on, and the page count has to be read
        // before that.
        WhenModal([&](QDialog* dialog) {
            auto* view = dialog->findChild<QPrintPreviewWidget*>();
            if (qobject_cast<QPrintPreviewDialog*>(dialog) && view) previewPages = view->pageCount();
            dialog->reject();
        });
        Trigger("A_RpBasic");
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(prompter.Messages.contains(u"There are more than 1500 contacts selected. Please select less to print."_qs))
        << Messages().toStdString();
    // 1500 print: John's two fields, and each of the others, who have none, by the name alone.
    EXPECT_EQ(previewed, QList<int>{2 + 1499});
    // John appears with his e-mail only, and the contact without fields gets a "-". Each row ends
    // with a semicolon, so an extra row would show.
    EXPECT_EQ(customText, u"John Smith:Email=john@example.org;Q Person 0000:-;"_qs);
    EXPECT_EQ(previewPages, 1);
}

} // namespace

// Export Contacts to XML and an HTML export ask for their file first; then,
// once the work lasts (here at once), a progress window modal to the
// program counts the contacts with Cancel. A cancelled export writes no
// file and says so; the next one writes the whole file.
TEST_F(ExportCommands, TheFileComesFirstThenTheProgressAndACancelledExportWritesNoFile) {
    const QString xml = out.filePath(u"contacts.xml"_qs);
    const QString html = out.filePath(u"contacts.html"_qs);
    // The defaults that stand for a check are failing values: not modal, -1 files left, file
    // already there. An entry has to be filled in to pass.
    struct TSeen {
        QString Caption, Title;
        bool Modal = false;
        qsizetype FilesLeft = -1;
        bool FileThere = true;
    };
    QList<TSeen> seen;
    QByteArray written;
    QString messages;
    whileRunning = [&] {
        for (int i = 1; i <= 5; ++i) AddPerson(QStringLiteral("Many%1").arg(i), u"Export"_qs);
        ASSERT_NE(SelectAllPeople(), nullptr);
        auto* exports = shown->findChild<TExportCommands*>(u"ExportCommands"_qs);
        ASSERT_NE(exports, nullptr);
        // With no delay the progress window shows even for five contacts, which would otherwise be
        // done too soon to cancel.
        exports->ProgressAfterMillis = 0;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<TFmProgress*>(w);
                // A window whose Cancel is already disabled is passed over, so a later tick does
                // not record the same export again.
                if (!progress || !progress->isVisible() || !progress->BnCancel->isEnabled()) continue;
                // The values follow the order of the fields in TSeen. They are taken before the
                // click, so they show the state while the export is still under way.
                seen.append({progress->findChild<QLabel*>(u"Label1"_qs)->text(), progress->windowTitle(),
                             progress->isModal(), prompter.Files.size(),
                             QFile::exists(xml) || QFile::exists(html)});
                progress->BnCancel->click();
            }
        });
        cancel.start(0);
        prompter.Files << xml;
        Trigger("A_ExportToXml");
        StationSettings->HtmlTarget = 0;
        prompter.Files << html;
        Trigger("A_ExportContactsHtml");
        // Without this the third export, which has to write the whole file, would be cancelled as
        // well.
        cancel.stop();
        // Copied before the third export, so the count of 2 belongs to the two cancelled ones.
        messages = Messages();
        prompter.Files << xml;
        Trigger("A_ExportToXml");
        written = FileBytes(xml);
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    ASSERT_EQ(seen.size(), 2);
    for (const TSeen& s : seen) {
        EXPECT_TRUE(s.Caption.startsWith(u"Exporting contacts: "_qs)) << s.Caption.toStdString();
        EXPECT_TRUE(s.Caption.endsWith(u" of 5"_qs)) << s.Caption.toStdString();
        EXPECT_EQ(s.Title, u"Export"_qs);
        EXPECT_TRUE(s.Modal);
        // 0 means the queued path was already taken when the progress window appeared.
        EXPECT_EQ(s.FilesLeft, 0) << "the file was asked for before the work";
        EXPECT_FALSE(s.FileThere);
    }
    EXPECT_FALSE(QFile::exists(html));
    EXPECT_EQ(messages.count(u"The export was cancelled: no file was written."_qs), 2) << messages.toStdString();
    const TXmlDocument document = TXmlDocument::ParseBytes(written);
    EXPECT_EQ(document.DocumentElement().FirstChild(u"Contacts"_qs).Children().size(), 5);
    // Hidden entries are listed too, so this covers temporary files of the cancelled exports as
    // well as the finished one.
    EXPECT_EQ(FolderEntries(out.path()), QStringList{u"contacts.xml"_qs}) << "no temporary file is left";
}

// What a new user meets first, through the real start-up: a new working
// directory made from the shipped initial data, a new person with typed rows
// in an editor that fits the main window, and the program's own icon.

#include "StartupFixture.h"

#include "main/FormAbout.h"
#include "FormPeople.h"
#include "FrameField.h"
#include "FrameSection.h"
#include "ProgramIcon.h"
#include "data/DmG.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {

// Each test assigns its work to whileRunning before it calls Run, because the main window, GDm and
// StationSettings are used while the program is up. The lambda copies what it sees into locals of
// the test, and those are compared after Run has returned 0. The first two tests differ in their
// arguments: one only changes the directory, the other also changes the database. The icon test
// needs no start-up and compares pictures directly.
class FirstRun : public Startup {};

TEST_F(FirstRun, ANewBookHasThePredefinedFieldsAndANewPersonGetsTypedRowsThatFit) {
    const QString book = root.path() + QStringLiteral("/Velmora");
    QDir().mkpath(book);
    QString birthdayType, phoneAction;
    QStringList rows;
    // Both start as false, so a lambda that leaves early at a failed ASSERT also fails the checks
    // after Run instead of passing them by default.
    bool photoHidden = false, fits = false;
    whileRunning = [&] {
        ASSERT_TRUE(GDm && GDm->Connected());
        bool multiLine = false;
        QString ignored;
        // The second argument receives the field's type and the third its action, so the two calls
        // keep opposite halves and drop the rest into ignored.
        GDm->Predefined().LookupPredefinedField(QStringLiteral("Birthday"), birthdayType, ignored, multiLine);
        GDm->Predefined().LookupPredefinedField(QStringLiteral("Phone"), ignored, phoneAction, multiLine);

        // The small size is set before the editor opens, so the fit is measured against an 800 by
        // 560 window.
        shown->resize(800, 560);
        shown->show();
        ASSERT_NE(shown->FormFactory(), nullptr);
        shown->FormFactory()->ShowPerson(-1);
        // Pending show and layout events have to be handled first, or the geometry read below
        // could be an interim one.
        QCoreApplication::processEvents();
        auto* editor = shown->findChild<TFmPeople*>();
        ASSERT_NE(editor, nullptr);
        for (int s = 0; s < editor->Sections()->SectionCount(); ++s) {
            TFrmSection* section = editor->Sections()->GetSection(s);
            for (int f = 0; f < section->FieldCount(); ++f) {
                TFrmField* field = section->GetField(f);
                // A row reads section/field:type:action, so Personal/Birthday:bday: with nothing
                // after the last colon is a field with a type and no action.
                rows << section->GetSectionName() + u'/' + field->GetFieldName() + u':' + field->FieldType + u':' +
                            field->FieldAction;
            }
        }
        // isHidden is true only for a widget hidden itself, while a negated isVisible would also
        // be true when merely a parent is not shown.
        photoHidden = editor->findChild<QToolButton*>(QStringLiteral("BnPhoto"))->isHidden();
        auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
        ASSERT_NE(frame, nullptr);
        // The frame lies in the viewport's coordinates, and contains demands that the whole
        // rectangle is inside.
        fits = frame->mdiArea()->viewport()->rect().contains(frame->geometry());
    };
    EXPECT_EQ(Run({QStringLiteral("changedir"), book}), 0);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(birthdayType, QStringLiteral("bday"));
    EXPECT_EQ(phoneAction, QStringLiteral("phone"));
    for (const char* row : {"Personal/Phone:phone:phone", "Personal/Email:email:email", "Personal/Birthday:bday:",
                            "Work/Email:email:email"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(row))) << row << " in " << rows.join(u' ').toStdString();
    EXPECT_TRUE(photoHidden);
    EXPECT_TRUE(fits);
    // The working directory has the whole Dataset, demo book included.
    for (const char* file : {"main.ini", "data/default.fdb", "data/demo.fdb"})
        EXPECT_TRUE(QFileInfo(book + u'/' + QLatin1String(file)).isFile()) << file;
    EXPECT_TRUE(QFileInfo(book + QStringLiteral("/templates")).isDir());
    EXPECT_TRUE(QFileInfo(book + QStringLiteral("/Files")).isDir());
}

TEST_F(FirstRun, TheDemoBookOpensWithChangeDb) {
    const QString book = root.path() + QStringLiteral("/Velmora");
    QDir().mkpath(book);
    // Stays at -1 if the lambda never gets to the query, which then fails the lower bound of 5.
    int companies = -1;
    QString database;
    whileRunning = [&] {
        database = StationSettings->GetDatabasePath();
        companies = GDm->OpenRead(QStringLiteral("select * from People where IsCompany = 1"));
    };
    EXPECT_EQ(Run({QStringLiteral("changedir"), book, QStringLiteral("changedb"), QStringLiteral("demo.fdb")}), 0);
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal.
    EXPECT_EQ(QFileInfo(database).canonicalFilePath(), QFileInfo(book + QStringLiteral("/data/demo.fdb")).canonicalFilePath());
    EXPECT_GE(companies, 5);
}

TEST(ProgramIcon, IsBuiltInAndIsTheAboutBoxPicture) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    // A pixmap may hold its pixels premultiplied, which rounds some half-transparent ones:
    // compare both in that form.
    const QImage shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/icons/velmora.png"));
    EXPECT_EQ(icon.pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              shipped.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    TFmAbout about;
    const QPixmap picture = about.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
    EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_ARGB32),
              icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(QFileInfo(QCoreApplication::applicationDirPath() + u'/' + kProgramIconFile).isFile());
}

}  // namespace

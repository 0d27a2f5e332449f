/*
 * Exercises an editor section, TFrmSection, as the holder of a column of rows: where new rows go,
 * how they are moved and removed, and what that does to height and modified state. Make builds the
 * section, Load fills it as stored rows arrive, and Names reads the order back. Much turns on the
 * current row, set by entering or adding a row: the next row goes below it, MoveCurrentField moves
 * it and a dropped file lands in it. Other tests cover notes, address parts, action handlers and
 * the paths of linked files.
 */
#include "FrameSection.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {
class FrameSectionTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        gdm->LoadCachedLists();
        GDm = gdm.get();
    }
    // The section's settings point into the book, so the section is destroyed first.
    void TearDown() override {
        section.reset();
        GDm = nullptr;
        FixtureBookTest::TearDown();
    }
    TEditorSettings WithBook(TEditorSettings s = {}) const {
        if (!s.Predefined) s.Predefined = &gdm->Predefined();
        return s;
    }
    // Replaces the section made before, so a reference from an earlier call is dead afterwards;
    // the loops below take a new one in each pass.
    TFrmSection& Make(bool isNew = false, const QString& name = "Home", const TEditorSettings& s = {}) {
        section = std::make_unique<TFrmSection>(nullptr, isNew, name, WithBook(s));
        return *section;
    }
    // Rows as the loader adds them: each below the one added before.
    void Load(const QStringList& namesAndValues) {
        // Names and values alternate, and a name without a value at the end is left out. The ids
        // run 100, 102, 104, none of them 0, so the rows count as stored.
        for (int i = 0; i + 1 < namesAndValues.size(); i += 2)
            section->AddField(namesAndValues[i], namesAndValues[i + 1], 100 + i);
    }
    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < section->FieldCount(); ++i) names << section->GetField(i)->GetFieldName();
        return names;
    }
    std::unique_ptr<TFrmSection> section;
};

TEST_F(FrameSectionTest, RowsGoBelowTheCurrentRowAndTheScreenPositionIsTheOrder) {
    TFrmSection& s = Make();
    Load({"Phone", "1", "Email", "a@b.c", "City", "Oslo"});
    EXPECT_EQ(Names(), (QStringList{"Phone", "Email", "City"}));
    for (int i = 0; i < s.FieldCount(); ++i) {
        EXPECT_EQ(s.GetField(i)->Top(), i);
        EXPECT_EQ(s.GetField(i)->objectName(), QString("Field%1").arg(i));
        EXPECT_FALSE(s.GetField(i)->IsModified());
    }
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 3 * TFrmField::kRowHeight);

    // Entering a row makes it current: the next row goes directly below it.
    s.GetField(0)->EdTextEnter();
    s.AddField("Zip", "", 0);
    EXPECT_EQ(Names(), (QStringList{"Phone", "Zip", "Email", "City"}));
    // The rows pushed down are at new positions, so the save renumbers them.
    EXPECT_FALSE(s.GetField(0)->IsModified());
    // "Email" went from position 1 to 2, and a changed position makes a row modified even with its
    // text untouched.
    EXPECT_TRUE(s.GetField(2)->IsModified());

    // With no current row the next one goes to the top. The added row then becomes current itself,
    // which is why rows added in turn by Load keep their order.
    s.ResetFieldPosition();
    s.AddField("Country", "", 0);
    EXPECT_EQ(Names().first(), "Country");
    EXPECT_EQ(s.GetCurrentRow(), s.GetField(0));
}

// True moves the row down and false up. The call returns null when no row is current or there is
// no neighbour on that side.
TEST_F(FrameSectionTest, MovingTheCurrentRowSwapsItWithItsNeighbour) {
    TFrmSection& s = Make();
    Load({"Phone", "1", "Email", "a@b.c", "City", "Oslo"});
    TFrmField* email = s.GetField(1);
    s.RowEntered(email);

    TFrmField* city = s.GetField(2);
    EXPECT_EQ(s.MoveCurrentField(true), city);
    EXPECT_EQ(Names(), (QStringList{"Phone", "City", "Email"}));
    EXPECT_TRUE(email->IsModified());
    // The neighbour changed its position as well, so both rows have to be saved.
    EXPECT_TRUE(s.GetField(1)->IsModified());
    EXPECT_EQ(s.MoveCurrentField(true), nullptr);  // already last

    // Two moves up take "Email" from last to first: Phone, Email, City and then Email, Phone,
    // City.
    EXPECT_NE(s.MoveCurrentField(false), nullptr);
    EXPECT_NE(s.MoveCurrentField(false), nullptr);
    EXPECT_EQ(Names(), (QStringList{"Email", "Phone", "City"}));
    EXPECT_EQ(s.MoveCurrentField(false), nullptr);  // topmost stays
    EXPECT_EQ(Names(), (QStringList{"Email", "Phone", "City"}));

    s.ResetFieldPosition();
    EXPECT_EQ(s.MoveCurrentField(true), nullptr);
}

TEST_F(FrameSectionTest, RemovedRowsLeaveTheOrderAndTheHeight) {
    TFrmSection& s = Make();
    Load({"Phone", "1", "Street", "a\nb\nc", "City", "Oslo"});
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 22 + 55 + 22);

    s.RemoveField(s.GetField(1));
    EXPECT_EQ(Names(), (QStringList{"Phone", "City"}));
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 44);
    // "City" moved up from position 2 to 1, which counts as a change.
    EXPECT_TRUE(s.GetField(1)->IsModified());

    // A row closed elsewhere leaves the list by itself; the current row is forgotten.
    TFrmField* city = s.GetField(1);
    s.RowEntered(city);
    // Deleted directly, without RemoveField, so the section has to drop the row from its list and
    // as current row, or both would dangle. With no current row, "Zip" then goes above "Phone".
    delete city;
    EXPECT_EQ(Names(), QStringList{"Phone"});
    EXPECT_EQ(s.GetCurrentRow(), nullptr);
    s.AddField("Zip", "", 0);
    EXPECT_EQ(Names(), (QStringList{"Zip", "Phone"}));

    s.ClearFields();
    EXPECT_EQ(s.FieldCount(), 0);
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight);
}

// The section follows its rows' heights: 40 for a memo with one line, 70 with five, and 22 once
// the rename makes the row single-line.
TEST_F(FrameSectionTest, MultiLineRowsChangeTheSectionHeight) {
    TFrmSection& s = Make();
    TFrmField* street = s.AddField("Street", "one line", 3);
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 40);
    street->SetFieldValue("1\n2\n3\n4\n5");
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 70);
    street->SetFieldName("City");
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 22);

    // SetNotes puts in notes as stored: the section grows by the notes box, but this is no edit.
    // Text inserted through EditNotes in the next test is one.
    s.SetNotes("Gate code 12");
    EXPECT_EQ(s.height(), TFrmSection::kNameHeight + 22 + TFrmSection::kNotesHeight);
    EXPECT_FALSE(s.IsNotesModified());
}

TEST_F(FrameSectionTest, ModifiedAndEmptyStates) {
    TFrmSection& s = Make(false, "Home");
    EXPECT_FALSE(s.IsModified());
    // Blanks around the name are ignored in the comparison, as they are for field values.
    s.SetSectionName(" Home\t");
    EXPECT_FALSE(s.IsModified());
    s.SetSectionName("Work");
    EXPECT_TRUE(s.IsModified());
    s.MarkStored();
    EXPECT_FALSE(s.IsModified());
    EXPECT_EQ(s.OldName, "Work");

    s.OrderNo = 2;
    EXPECT_TRUE(s.IsOrderChanged());

    EXPECT_TRUE(s.IsEmpty());
    TFrmField* row = s.AddField("", "", 0);
    EXPECT_TRUE(s.IsEmpty());
    // A value without a label, as pasted lines come, is kept.
    row->SetFieldValue("pasted line");
    EXPECT_FALSE(s.IsEmpty());
    // Cleared so that the notes alone make the section non-empty below.
    row->SetFieldValue("");

    s.EditNotes("Notes")->insertPlainText("x");
    EXPECT_TRUE(s.IsNotesModified());
    EXPECT_TRUE(s.IsModified());
    EXPECT_FALSE(s.IsEmpty());
    s.MarkStored();
    EXPECT_FALSE(s.IsModified());
}

// The handler is given the object that changed: the row for its value, the section for its name.
// Passing through a box without an edit reports nothing.
TEST_F(FrameSectionTest, LeavingAChangedBoxReportsTheChange) {
    QWidget window;
    auto* s = new TFrmSection(&window, false, "Home", WithBook());
    QList<QObject*> changed;
    s->OnChange = [&changed](QObject* sender) { changed << sender; };
    TFrmField* row = s->AddField("City", "Oslo", 4);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    s->GetNameBox()->setFocus(Qt::OtherFocusReason);
    row->GetEditBox()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(changed.isEmpty());
    QTest::keyClick(row->GetEditBox(), Qt::Key_A);
    s->GetNameBox()->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(changed, QList<QObject*>{row});
    s->GetNameBox()->setText("Work");
    row->GetEditBox()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(changed, (QList<QObject*>{row, s}));
}

TEST_F(FrameSectionTest, EnteringARowHandsItsActionOnOnlyToHandlersThatAreSet) {
    // The two flags say which handlers are installed. Field calls are noted as "action=value", so
    // "City", which has no action, gives "=Oslo".
    struct Case {
        const char* field;
        int mapService;
        bool fieldHandler, mapHandler;
        QStringList fieldCalls;
        int mapCalls;
    } cases[] = {
        {"Phone", 1, true, true, {"phone=555"}, 0},
        {"Phone", 1, false, true, {}, 0},
        {"City", 1, true, false, {"=Oslo"}, 0},
        {"Street", 0, true, true, {"map=1 Main"}, 0},
        {"Street", 1, true, true, {}, 1},
        {"Street", 1, true, false, {"map=1 Main"}, 0},
        {"Street", 1, false, true, {}, 0},
    };
    // "Street" shows the routing. With map service 0, or without a map handler, the field handler
    // gets "map=1 Main"; with service 1 and both handlers the map handler is called instead; with
    // the map handler alone neither is called.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " map service " + std::to_string(c.mapService));
        TEditorSettings settings;
        settings.MapService = c.mapService;
        TFrmSection& s = Make(false, "Home", settings);
        QStringList fieldCalls;
        QStringList mapCalls;
        if (c.fieldHandler)
            s.SetOnFieldActionChanged([&](const QString& a, const QString& v) { fieldCalls << a + "=" + v; });
        if (c.mapHandler)
            s.SetOnMapAction([&](const QString& address, const QString& ext, const QString& street,
                                 const QString& suburb, const QString& city, const QString& region, const QString& zip,
                                 const QString& nation, const QString& geo) {
                mapCalls << QStringList{address, ext, street, suburb, city, region, zip, nation, geo}.join("|");
            });
        // The handlers are already set here, so the exact lists below also show that adding rows
        // calls neither of them.
        s.AddField("Phone", "555", 1);
        s.AddField("Street", "1 Main", 2);
        s.AddField("City", "Oslo", 3);
        s.AddField("Zip", "0150", 4);
        TFrmField* row = nullptr;
        for (int i = 0; i < s.FieldCount(); ++i)
            if (s.GetField(i)->GetFieldName() == c.field) row = s.GetField(i);
        ASSERT_NE(row, nullptr);
        row->IsMultiLine ? row->EdMemoEnter() : row->EdTextEnter();
        EXPECT_EQ(fieldCalls, c.fieldCalls);
        // Stops the test on a mismatch, because first() below must not be called on an empty list.
        ASSERT_EQ(mapCalls.size(), c.mapCalls);
        // Empty parts keep their place among the nine, so the street is third, the city fifth and
        // the zip seventh.
        if (c.mapCalls) { EXPECT_EQ(mapCalls.first(), "||1 Main||Oslo||0150||"); }
        EXPECT_EQ(s.GetCurrentRow(), row);
        row->EdTextExit();
    }
}

// Rows of the same part are joined with ", " and empty ones are skipped. Orders 1 and 3 take them
// from the bottom up, giving "B, A".
TEST_F(FrameSectionTest, AddressPartsFollowTheAddressOrder) {
    for (int order : {0, 1, 2, 3}) {
        SCOPED_TRACE(order);
        TEditorSettings settings;
        settings.AddressOrder = order;
        TFrmSection& s = Make(false, "Home", settings);
        s.AddField("Street", "A", 1);
        s.AddField("Street", "", 2);
        s.AddField("Street", "B", 3);
        s.AddField("City", "Oslo", 4);
        const bool reversed = order == 1 || order == 3;
        EXPECT_EQ(s.GetStreet(), reversed ? "B, A" : "A, B");
        EXPECT_EQ(s.GetCity(), "Oslo");
        EXPECT_EQ(s.GetRegion(), "");
    }
    EXPECT_EQ(JoinAddressPart({"A"}, 1), "A");
    EXPECT_EQ(JoinAddressPart({}, 0), "");

    gdm->Predefined().InsertPredefinedField("Position", "geo", "", false, false);
    gdm->LoadCachedLists();
    TFrmSection& s = Make();
    s.AddField("Position", "59.9;10.7", 1);
    // The semicolon in the stored value comes out as a comma.
    EXPECT_EQ(s.GetGeo(), "59.9,10.7");
}

TEST_F(FrameSectionTest, SectionTextHasEveryValueOnItsOwnLine) {
    TFrmSection& s = Make();
    Load({"Phone", "1", "Email", "", "City", "Oslo"});
    // The empty "Email" still gets its line, so lines and rows match one to one, and the last line
    // ends with a break too.
    EXPECT_EQ(s.GetSectionText(), "1\r\n\r\nOslo\r\n");
}

TEST_F(FrameSectionTest, NamesOnlySectionsDisableTheValueBoxes) {
    TFrmSection& s = Make(true, "Template");
    // Set before the row is added, so the row has to take the state over when it is made.
    s.SetNamesOnly(true);
    TFrmField* row = s.AddField("Phone", "", 0);
    EXPECT_FALSE(row->GetEditBox()->isEnabled());
    EXPECT_FALSE(row->GetMemoBox()->isEnabled());
    EXPECT_TRUE(s.IsNew);
}

TEST(LinkedFileValue, FilesBelowTheLinkedFolderAreStoredRelative) {
    QTemporaryDir dir;
    const QString files = dir.path() + "/Files";
    QDir().mkpath(files + "/sub");
    QDir().mkpath(dir.path() + "/Files2");
    // "Files2" starts with the same letters as "Files" but is not below it, so comparing bare
    // prefixes would fail here. "files" differs in case and stays absolute, and "sub/../y.jpg" is
    // resolved to "y.jpg".
    struct Case {
        QString file;
        QString stored;
    } cases[] = {
        {files + "/x.jpg", "x.jpg"},
        {files + "/sub/x.jpg", "sub/x.jpg"},
        {dir.path() + "/Files2/x.jpg", dir.path() + "/Files2/x.jpg"},
        {dir.path() + "/files/x.jpg", dir.path() + "/files/x.jpg"},
        {"/elsewhere/x.jpg", "/elsewhere/x.jpg"},
        {files + "/sub/../y.jpg", "y.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(LinkedFileValue(c.file, files), c.stored);
        EXPECT_EQ(LinkedFileValue(c.file, files + "/"), c.stored);
    }
    // With no linked folder set the path is stored as it is.
    EXPECT_EQ(LinkedFileValue("/a/b.jpg", ""), "/a/b.jpg");
}

TEST_F(FrameSectionTest, FilesDropOnlyOnFileAndImageRows) {
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/sub");
    TEditorSettings settings;
    settings.FilesFolder = dir.path();
    TFrmSection& s = Make(false, "Home", settings);
    TFrmField* photo = s.AddField("Photo", "", 1);
    TFrmField* phone = s.AddField("Phone", "", 2);

    // Sends the drag enter before the drop, as a real drag does. sendEvent returns after the event
    // is handled, so the local mime data lives long enough.
    auto drop = [](QWidget* target, const QString& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    // The current row decides whether a drop is accepted, so the row is entered first.
    phone->EdTextEnter();
    EXPECT_FALSE(s.AcceptsFileDrop());
    drop(phone->GetEditBox(), dir.path() + "/sub/a.jpg");
    EXPECT_EQ(phone->GetFieldValue(), "");

    photo->EdTextEnter();
    EXPECT_TRUE(s.AcceptsFileDrop());
    drop(photo->GetEditBox(), dir.path() + "/sub/a.jpg");
    EXPECT_EQ(photo->GetFieldValue(), "sub/a.jpg");
    // Only the first file of a drop is taken; one from elsewhere is copied into the folder.
    QTemporaryDir elsewhere;
    // Each file is closed at the end of its pass, so its contents are written before the drop
    // copies it.
    for (const char* name : {"b.png", "c.png"}) {
        QFile file(elsewhere.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    s.FileDropped({elsewhere.filePath("b.png"), elsewhere.filePath("c.png")});
    EXPECT_EQ(photo->GetFieldValue(), "b.png");
    EXPECT_TRUE(QFileInfo(dir.filePath("b.png")).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("c.png")));
}
} // namespace

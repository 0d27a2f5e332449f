// The person and company editors as the legacy form factory opens them on a
// book of the legacy layout: what a user does in them, and every row the book
// holds afterwards.

#include "LegacyTestBook.h"

#include "DataInterfaces.h"
#include "FormCompany.h"
#include "FormFactory.h"
#include "FormLabels.h"
#include "FormPeople.h"
#include "lists/FormNav.h"
#include "FrameField.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "export/FormExportXml.h"
#include "options/FormRegions.h"
#include "categories/FormDefineCategories.h"
#include "categories/CheckTreeView.h"
#include "KeySweep.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"
#include "base/Exceptions.h"
#include "settings/GlobalVar.h"
#include "xml/LabelsXml.h"
#include "EditAids.h"

#include <QCompleter>
#include <QLabel>
#include <QScrollBar>

#include <QAction>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>

#include <gtest/gtest.h>

// The working-regions dialog as far as the factory knows it.
class TFmRegionsStandIn : public QDialog {
    Q_OBJECT
public:
    bool Execute(qint32& Mask) {
        Seen = Mask;
        Mask = 6;
        return true;
    }
    static inline qint32 Seen = 0;
};

namespace {

class LegacyEditorRoad : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        settings.ShowNames = 1;
        StationSettings = &settings;
        john = AddPerson("John Smith");
        ann = AddPerson("Ann Lee");
        acme = AddCompany("acme Ltd");
        dm->ExecSql("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, 'Home', 'Ring twice', 0)",
                    {john});
        dm->ExecSql("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, 'Work', null, 1)", {john});
        AddField(john, "Home", "Phone", "555", 0);
        AddField(john, "Home", "Email", "john@home.example", 1);
        AddField(john, "Work", "Phone", "777", 0);
        factory = std::make_unique<legacy::TFormFactory>(dm.get());
    }
    void TearDown() override {
        factory.reset();
        StationSettings = nullptr;
        LegacyBookTest::TearDown();
    }

    void AddField(qint64 id, const char* section, const char* name, const char* value, int order) {
        dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                    "values (?, ?, ?, ?, ?)",
                    {id, section, name, value, order});
    }
    // The stored sections of a contact in stored order, each as
    // "Name|notes" followed by its fields "name=value" in stored order; a
    // tie of order numbers (which loads in no certain order) is marked.
    QStringList Stored(qint64 id) {
        QStringList rows;
        auto sections = dm->OpenQuery("select Name, SectionMemo from Sections where PeopleId = ? order by OrderNo",
                                      {id});
        for (sections->First(); !sections->Eof(); sections->Next()) {
            const QString name = sections->Fields(0).AsString();
            rows << name + u'|' + sections->Fields(1).AsString();
            auto fields = dm->OpenQuery("select FieldName, FieldValue, OrderNo from SectionFields "
                                        "where PeopleId = ? and SectionName = ? order by OrderNo",
                                        {id, name});
            int last = -1;
            for (fields->First(); !fields->Eof(); fields->Next()) {
                const int order = fields->Fields(2).AsInteger();
                rows << QStringLiteral("  %1=%2%3").arg(fields->Fields(0).AsString(), fields->Fields(1).AsString(),
                                                       order == last ? QStringLiteral(" (tie)") : QString());
                last = order;
            }
        }
        return rows;
    }
    // What the editor shows, in the same form: the rows that hold a value.
    static QStringList Shown(TFmPeopleBase& editor) {
        QStringList rows;
        for (int i = 0; i < editor.Sections()->SectionCount(); ++i) {
            TFrmSection* section = editor.Sections()->GetSection(i);
            if (section->GetSectionName().trimmed().isEmpty()) continue;
            rows << section->GetSectionName().trimmed() + u'|' + section->GetNotes();
            for (int j = 0; j < section->FieldCount(); ++j)
                if (TFrmField* row = section->GetField(j); !row->GetFieldValue().trimmed().isEmpty())
                    rows << QStringLiteral("  %1=%2").arg(row->GetFieldName(), row->GetFieldValue());
        }
        return rows;
    }
    QString PeopleColumn(qint64 id, const char* column) {
        dm->OpenRead(QStringLiteral("select %1 from People where Id = ?").arg(QLatin1String(column)), {id});
        return dm->QryRead->IsEmpty() ? QStringLiteral("<gone>") : dm->QryRead->Fields(0).AsString();
    }
    static QAction* Action(QWidget* editor, const char* name) {
        auto* action = editor->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    static void Activate(QWidget* editor) {
        editor->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->window()));
    }
    // Types Text into Box as a user does: focused, its text selected, keys.
    static void TypeInto(QWidget* box, const QString& text) {
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
        if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) memo->selectAll();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << box->objectName().toStdString() << " takes no focus" << box->isVisible()
                                    << box->isEnabled() << box->window()->isActiveWindow();
        QTest::keyClicks(focused, text);
    }
    void StoreLabelGroups() {
        TXmlPredefinedLabels groups;
        groups.NewDocument();
        groups.AddGroup(QStringLiteral("Phones"), QStringLiteral("Mobile\r\nFax"));
        groups.AddGroup(QStringLiteral("Address"), QStringLiteral("Street\r\nCity"));
        QString xml;
        groups.SaveToXml(xml);
        dm->LabelGroups().SaveLabelsProfile(xml);
    }
    // Ctrl+Alt+F with the caret in Row: the label dialog opens and group
    // Group is used; the group names the dialog offered.
    QStringList PasteWithLabels(TFmPeopleBase* editor, TFrmField* row, const QString& clipboard, int group) {
        QGuiApplication::clipboard()->setText(clipboard);
        row->GetEditBox()->setFocus();
        QStringList offered;
        WhenModal([&offered, group](QDialog* dialog) {
            if (auto* labels = qobject_cast<TFmLabels*>(dialog)) {
                for (int i = 0; i < labels->GroupCount(); ++i) offered << labels->Group(i)->GetGroupName();
                if (group < labels->GroupCount()) labels->Group(group)->Button->click();
            }
            if (dialog->isVisible()) dialog->reject();
        });
        Action(editor, "A_PasteWithLabels")->trigger();
        return offered;
    }
    QString Said() const { return prompter.Messages.join(u'\n'); }

    TStationSettings settings;
    TScriptedPrompter prompter;
    std::unique_ptr<legacy::TFormFactory> factory;
    legacy::TLegacyId john = 0, ann = 0, acme = 0;
};

TEST_F(LegacyEditorRoad, APersonChangedExtendedPastedWithLabelsAndSaved) {
    StoreLabelGroups();
    TFmPeople* editor = factory->ShowPerson(john);
    ASSERT_NE(editor, nullptr);
    Activate(editor);
    EXPECT_EQ(editor->EdFullName->text(), "John Smith");

    // A value typed over, the title typed and left.
    TFrmSection* home = editor->Sections()->GetSection(0);
    TypeInto(home->GetField(0)->GetEditBox(), "555 1234");
    TypeInto(editor->EdTitle, "Dr.");
    editor->EdNotes->setFocus();

    // A new section with a field of its own, then three lines pasted below it
    // under the labels of the second stored group.
    Action(editor, "A_AddSection")->trigger();
    ASSERT_EQ(editor->Sections()->SectionCount(), 3);
    TFrmSection* garden = editor->Sections()->GetSection(2);
    ASSERT_EQ(QApplication::focusWidget(), garden->GetNameBox());
    TypeInto(garden->GetNameBox(), "Garden");
    ASSERT_TRUE(editor->AddFieldToCurrentSection(false));
    TFrmField* gate = garden->GetField(0);
    TypeInto(gate->GetLabelBox(), "Gate");
    TypeInto(gate->GetEditBox(), "blue");
    EXPECT_EQ(PasteWithLabels(editor, gate, "Street: 1 Main St\nCity\tSpringfield\nround the back\n", 1),
              QStringList({"Phones", "Address"}));
    ASSERT_EQ(garden->FieldCount(), 4) << Said().toStdString();

    Action(editor, "A_Save")->trigger();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << Said().toStdString();
    const QStringList expected{"Home|Ring twice", "  Phone=555 1234", "  Email=john@home.example",
                               "Work|",           "  Phone=777",      "Garden|",
                               "  Gate=blue",     "  Street=1 Main St", "  City=Springfield",
                               "  =round the back"};
    EXPECT_EQ(Stored(john).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(Shown(*editor).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(PeopleColumn(john, "Title"), "Dr.");
    EXPECT_EQ(PeopleColumn(john, "FullName"), "John Smith");
    EXPECT_FALSE(editor->IsModified());

    // A second save from the same window finds every row by what the first left.
    Activate(editor);
    TypeInto(editor->Sections()->GetSection(2)->GetField(2)->GetEditBox(), "Shelbyville");
    Action(editor, "A_Save")->trigger();
    EXPECT_EQ(Stored(john)[8], "  City=Shelbyville");
    EXPECT_EQ(Stored(john).size(), expected.size());
}

TEST_F(LegacyEditorRoad, ACompanyAndANewPersonWithCategoriesTakeNewIdsFromTheGenerator) {
    dm->ExecSql("insert into Categories (Id, Category, ParentId, IsCompany) values (4, 'Suppliers', 0, 1)");
    TFmCompany* company = factory->ShowCompany(acme);
    ASSERT_NE(company, nullptr);
    Activate(company);
    TypeInto(company->EdNotes, "Supplier since 1999");
    company->EdFullName->setFocus();
    company->AddPredefinedSection("Office");
    TFrmSection* office = company->Sections()->FindSection("Office");
    ASSERT_NE(office, nullptr);
    if (office->FieldCount() == 0) office->AddField(QString(), QString(), 0);
    TypeInto(office->GetField(0)->GetLabelBox(), "Phone");
    TypeInto(office->GetField(0)->GetEditBox(), "999");
    // Two lines pasted below the phone with this edition's key, Ctrl+Alt+V.
    QGuiApplication::clipboard()->setText("Mon-Fri\r\n9-17\r\n");
    office->GetField(0)->GetEditBox()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(office->FieldCount(), 3) << Said().toStdString();
    Action(company, "A_Save")->trigger();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << Said().toStdString();
    EXPECT_EQ(Stored(acme), QStringList({"Office|", "  Phone=999", "  =Mon-Fri", "  =9-17"}));
    EXPECT_EQ(PeopleColumn(acme, "Notes"), "Supplier since 1999");
    EXPECT_EQ(PeopleColumn(acme, "Initial"), "A");
    EXPECT_EQ(PeopleColumn(acme, "IsCompany"), "1");

    // A new company: its id is the generator's next value, the category
    // ticked in the category dialog (Ctrl+K) joins it once however often it is saved.
    Action(company, "A_Add")->trigger();
    EXPECT_EQ(company->GetContactId(), -1);
    bool offered = false;
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<TFmDefineCategories*>(QApplication::activeModalWidget());
        if (!d) return QTimer::singleShot(5, answer);
        offered = d->FindNodeById(4) != nullptr;
        if (offered) d->TheTree->SetNodeChecked(d->FindNodeById(4), true);
        d->BnApply->click();
    };
    QTimer::singleShot(5, answer);
    company->EdNotes->setFocus();
    QTest::keyClick(company->EdNotes, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(offered) << "the legacy book's company category is offered";
    EXPECT_EQ(company->GetNewContactCategories(), QList<qint64>({4}));
    Activate(company);
    TypeInto(company->EdFullName, "zeta Works");
    company->EdNotes->setFocus();
    dm->OpenRead("select gen_id(G_peopleIdGen1, 0) from rdb$database");
    const qint64 generated = dm->QryRead->Fields(0).AsLargeInt();
    Action(company, "A_Save")->trigger();
    Action(company, "A_Save")->trigger();
    const qint64 zeta = company->GetContactId();
    EXPECT_EQ(zeta, generated + 1);
    EXPECT_EQ(PeopleColumn(zeta, "FullName"), "zeta Works");
    EXPECT_EQ(PeopleColumn(zeta, "Initial"), "Z");
    EXPECT_EQ(Count("select count(*) from PeopleCategory where PeopleId = ? and CategoryId = 4", {zeta}), 1);

    // A new person from its parts: the full name is made of them, the surname gives no initial of its own.
    TFmPeople* person = factory->ShowPerson(-1);
    Activate(person);
    TypeInto(person->EdGivenname, "Eve");
    TypeInto(person->EdSurname, "Ng");
    person->EdNotes->setFocus();
    EXPECT_EQ(person->EdFullName->text(), "Eve Ng");
    Action(person, "A_Save")->trigger();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << Said().toStdString();
    EXPECT_EQ(PeopleColumn(person->GetContactId(), "Surname"), "Ng");
    EXPECT_EQ(PeopleColumn(person->GetContactId(), "IsCompany"), "0");
}

// A failed save of a new contact leaves no id behind: the next save inserts
// it again, and nothing of the failed one is stored.
TEST_F(LegacyEditorRoad, ASaveThatFailsRollsBackEverythingAndTheNextOneStoresIt) {
    TFmPeople* editor = factory->ShowPerson(-1);
    Activate(editor);
    TypeInto(editor->EdFullName, "Ann Lee");
    editor->EdNotes->setFocus();
    editor->Sections()->AddSection("Travel")->AddField("Passport", "X1", 0);
    Action(editor, "A_Save")->trigger();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0], "The record is not saved, because the name exists. Please make it be like Ann Lee2.");
    EXPECT_EQ(editor->GetContactId(), -1);
    EXPECT_EQ(Count("select count(*) from SectionFields where FieldValue = 'X1'"), 0);

    TypeInto(editor->EdFullName, "Ann Lee2");
    editor->EdNotes->setFocus();
    Action(editor, "A_Save")->trigger();
    ASSERT_GT(editor->GetContactId(), 0);
    EXPECT_EQ(Stored(editor->GetContactId()), QStringList({"Travel|", "  Passport=X1"}));

    // A stored field cleared in a save that fails is still deleted by the next one.
    prompter.Messages.clear();
    factory->ShowPerson(john);
    editor->Sections()->GetSection(0)->GetField(1)->GetEditBox()->setFocus();
    Action(editor, "A_DeleteField")->trigger();
    TypeInto(editor->EdFullName, "Ann Lee");
    editor->EdNotes->setFocus();
    Action(editor, "A_Save")->trigger();
    EXPECT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(Stored(john).value(2), "  Email=john@home.example");
    TypeInto(editor->EdFullName, "John Smith");
    editor->EdNotes->setFocus();
    Action(editor, "A_Save")->trigger();
    EXPECT_EQ(Stored(john), QStringList({"Home|Ring twice", "  Phone=555", "Work|", "  Phone=777"}));

    // An id without a row shows an empty new contact.
    factory->ShowPerson(9999);
    EXPECT_TRUE(editor->GetIsNewContact());
    EXPECT_TRUE(editor->EdFullName->text().isEmpty());
}

TEST_F(LegacyEditorRoad, DeletingAContactWithTheChangeLogOnAndOff) {
    for (const bool logOn : {false, true}) {
        SCOPED_TRACE(logOn ? "change log on" : "change log off");
        settings.EnableSyncLog = logOn;
        dm->SetEnableSyncLog(logOn);
        const legacy::TLegacyId id = AddPerson(logOn ? "Del On" : "Del Off");
        dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, 'Home', 0)", {id});
        AddField(id, "Home", "Phone", "1", 0);
        AddField(id, "Home", "Fax", "2", 1);
        dm->AddRelationship(id, acme, "staff");
        dm->ExecSql("insert into PeopleCategory (PeopleId, CategoryId) values (?, 1)", {id});
        auto local = std::make_unique<legacy::TFormFactory>(dm.get());
        TFmPeople* editor = local->ShowPerson(id);
        Activate(editor);

        // A field cleared and saved first: with the change log its deletion is logged.
        editor->Sections()->GetSection(0)->GetField(1)->GetEditBox()->setFocus();
        Action(editor, "A_DeleteField")->trigger();
        Action(editor, "A_Save")->trigger();
        EXPECT_EQ(Count("select count(*) from FieldDeletionLog where PeopleID = ? and FieldName = 'Fax'", {id}),
                  logOn ? 1 : 0);

        // Asked first; No keeps the contact.
        prompter.Buttons.clear();
        prompter.Buttons << mrNo;
        Action(editor, "A_Delete")->trigger();
        EXPECT_EQ(PeopleColumn(id, "FullName"), logOn ? "Del On" : "Del Off");
        prompter.Buttons << mrYes;
        prompter.Messages.clear();
        Action(editor, "A_Delete")->trigger();
        EXPECT_EQ(prompter.Messages, QStringList({"Please confirm you want to delete current contact."}));
        EXPECT_EQ(PeopleColumn(id, "FullName"), "<gone>");
        for (const char* sql : {"select count(*) from Sections where PeopleId = ?",
                                "select count(*) from SectionFields where PeopleId = ?",
                                "select count(*) from PeopleCompany where Main = ? or SubEntry = ?",
                                "select count(*) from PeopleCategory where PeopleId = ?"})
            EXPECT_EQ(Count(sql, QString(sql).contains(" or ") ? SqlParams{id, id} : SqlParams{id}), 0) << sql;
        EXPECT_EQ(Count("select count(*) from DeletionLog where PeopleID = ?", {id}), logOn ? 1 : 0);
        // The deletion log replaces the field log of the contact.
        EXPECT_EQ(Count("select count(*) from FieldDeletionLog where PeopleID = ?", {id}), 0);
        EXPECT_EQ(editor->GetContactId(), -1);
        EXPECT_FALSE(editor->IsModified());
    }
}

// Leaving a changed contact saves it; when that fails the user decides.
TEST_F(LegacyEditorRoad, LeavingUnsavedChangesAnsweredYesNoAndCancel) {
    struct Case {
        const char* name;
        const char* fullName;           // typed before leaving
        QList<int> answers;             // to the save's warning, "save contact?" and then "leave unsaved?"
        bool left;                      // the other contact is shown
        const char* stored;             // John's full name afterwards
    };
    const Case cases[] = {
        {"a change that saves leaves without a question", "John Q Smith", {}, true, "John Q Smith"},
        {"Yes stays to mend, then Yes leaves it unsaved", "Ann Lee", {mrOk, mrYes, mrYes}, true, "John Smith"},
        {"Yes stays to mend, then No stays", "Ann Lee", {mrOk, mrYes, mrNo}, false, "John Smith"},
        {"No leaves it unsaved", "Ann Lee", {mrOk, mrNo}, true, "John Smith"},
        {"a question closed unanswered stays", "Ann Lee", {mrOk, mrCancel, mrCancel}, false, "John Smith"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm->ExecSql("update People set FullName = 'John Smith' where Id = ?", {john});
        auto local = std::make_unique<legacy::TFormFactory>(dm.get());
        TFmPeople* editor = local->ShowPerson(john);
        Activate(editor);
        TypeInto(editor->EdFullName, c.fullName);
        editor->EdNotes->setFocus();
        prompter.Messages.clear();
        prompter.Buttons.clear();
        for (int answer : c.answers) prompter.Buttons << answer;
        local->ShowPerson(ann);
        EXPECT_EQ(editor->GetContactId(), c.left ? ann : john) << Said().toStdString();
        EXPECT_EQ(PeopleColumn(john, "FullName"), c.stored);
        if (!c.left) {
            EXPECT_EQ(editor->EdFullName->text(), c.fullName) << "the edit is kept";
        }
        EXPECT_EQ(prompter.Messages.filter("Do you want to save contact?").size(), c.answers.isEmpty() ? 0 : 1);
        // Closing the window asks the same way; a closed question keeps it open.
        prompter.Buttons << mrOk << mrCancel << mrCancel;
        if (!c.left) {
            EXPECT_FALSE(editor->close());
        }
        prompter.Buttons.clear();
    }
}

// Rows of one section, name and value: what the editor shows after an edit, a
// deletion or a move is what the book holds, in the same order.
TEST_F(LegacyEditorRoad, DuplicateFieldRowsEndAsTheEditorShowedThem) {
    struct Case {
        const char* name;
        int orders[2];   // stored order numbers of the two "Mobile=600" rows (Phone 0, Email 1 before them)
        std::function<void(LegacyEditorRoad&, TFmPeople&, TFrmSection&)> edit;
        QStringList home;   // the Home rows shown and stored afterwards
    };
    auto focus = [](TFrmSection& s, int row) { s.GetField(row)->GetEditBox()->setFocus(); };
    const Case cases[] = {
        {"the second of two placed rows edited", {2, 3},
         [](LegacyEditorRoad& t, TFmPeople&, TFrmSection& s) { t.TypeInto(s.GetField(3)->GetEditBox(), "601"); },
         {"  Phone=555", "  Email=john@home.example", "  Mobile=600", "  Mobile=601"}},
        {"one of two rows alike in every column edited", {2, 2},
         [](LegacyEditorRoad& t, TFmPeople&, TFrmSection& s) { t.TypeInto(s.GetField(2)->GetEditBox(), "601"); },
         {"  Phone=555", "  Email=john@home.example", "  Mobile=601", "  Mobile=600"}},
        {"one of two placed rows deleted", {2, 3},
         [focus](LegacyEditorRoad& t, TFmPeople& e, TFrmSection& s) {
             focus(s, 2);
             t.Action(&e, "A_DeleteField")->trigger();
         },
         {"  Phone=555", "  Email=john@home.example", "  Mobile=600"}},
        {"one of two rows alike in every column deleted", {3, 3},
         [focus](LegacyEditorRoad& t, TFmPeople& e, TFrmSection& s) {
             focus(s, 3);
             t.Action(&e, "A_DeleteField")->trigger();
         },
         {"  Phone=555", "  Email=john@home.example", "  Mobile=600"}},
        {"the second moved to the top", {2, 3},
         [focus](LegacyEditorRoad& t, TFmPeople& e, TFrmSection& s) {
             focus(s, 3);
             for (int i = 0; i < 3; ++i) t.Action(&e, "A_MoveFieldUp")->trigger();
         },
         {"  Mobile=600", "  Phone=555", "  Email=john@home.example", "  Mobile=600"}},
        {"one edited and moved between the others", {2, 2},
         [focus](LegacyEditorRoad& t, TFmPeople& e, TFrmSection& s) {
             t.TypeInto(s.GetField(3)->GetEditBox(), "602");
             focus(s, 3);
             t.Action(&e, "A_MoveFieldUp")->trigger();
             t.Action(&e, "A_MoveFieldUp")->trigger();
         },
         {"  Phone=555", "  Mobile=602", "  Email=john@home.example", "  Mobile=600"}},
        {"a row deleted above them and one added after", {2, 3},
         [focus](LegacyEditorRoad& t, TFmPeople& e, TFrmSection& s) {
             focus(s, 1);
             t.Action(&e, "A_DeleteField")->trigger();
             focus(s, 3);
             e.AddFieldToCurrentSection(false);
             t.TypeInto(s.GetField(4)->GetLabelBox(), "Pager");
             t.TypeInto(s.GetField(4)->GetEditBox(), "9");
         },
         {"  Phone=555", "  Mobile=600", "  Mobile=600", "  Pager=9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm->ExecSql("delete from SectionFields where PeopleId = ? and SectionName = 'Home'", {john});
        AddField(john, "Home", "Phone", "555", 0);
        AddField(john, "Home", "Email", "john@home.example", 1);
        AddField(john, "Home", "Mobile", "600", c.orders[0]);
        AddField(john, "Home", "Mobile", "600", c.orders[1]);
        auto local = std::make_unique<legacy::TFormFactory>(dm.get());
        TFmPeople* editor = local->ShowPerson(john);
        Activate(editor);
        TFrmSection* home = editor->Sections()->GetSection(0);
        ASSERT_EQ(home->FieldCount(), 4);
        c.edit(*this, *editor, *home);
        editor->EdNotes->setFocus();
        const QStringList shown = Shown(*editor);
        Action(editor, "A_Save")->trigger();
        EXPECT_TRUE(prompter.Messages.isEmpty()) << Said().toStdString();
        prompter.Messages.clear();
        QStringList expected = QStringList{"Home|Ring twice"} + c.home + QStringList{"Work|", "  Phone=777"};
        EXPECT_EQ(shown.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "shown before the save";
        EXPECT_EQ(Stored(john).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        EXPECT_EQ(Shown(*editor).join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "shown after the save";
        local.reset();
        auto reopened = std::make_unique<legacy::TFormFactory>(dm.get());
        EXPECT_EQ(Shown(*reopened->ShowPerson(john)).join(u'\n').toStdString(), expected.join(u'\n').toStdString())
            << "shown when opened again";
    }
}

// The legacy operation set: 32-bit ids at the entry, no category picker, the
// region dialog, and the windows it opens.
TEST_F(LegacyEditorRoad, TheFactoryRefusesWideIdsHasNoCategoryPickerAndRunsTheRegionsDialog) {
    const qint64 wide = qint64(1) << 32;
    const int before = QApplication::topLevelWidgets().size();
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"ShowPerson", [&] { factory->ShowPerson(wide); }},
        {"ShowCompany", [&] { factory->ShowCompany(-wide); }},
        {"QuickViewContact", [&] { factory->QuickViewContact(wide); }},
        {"ChooseMailing", [&] { QString m; qint64 org = 0; factory->ChooseMailing(m, org, wide); }},
        {"ShowContactPhotos", [&] { factory->ShowContactPhotos(wide); }},
        {"DefineContactCategories", [&] { QString ids; factory->DefineContactCategories(false, ids, wide); }},
        {"ShowPeopleList", [&] { factory->ShowPeopleList(wide); }},
        {"ShowPeopleListByCategories", [&] { factory->ShowPeopleListByCategories({"3", QString::number(wide)}); }},
        {"UpdatePeopleListItem", [&] { factory->UpdatePeopleListItem("X", false, wide); }},
    };
    for (const auto& [name, call] : operations) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains("does not fit the 32-bit ids")) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);

    QStringList ids, names;
    EXPECT_THROW(factory->PickCategories(ids, names, false), EAppError);

    // The edition's regions dialog, its regions ticked; Cancel keeps the mask.
    qint32 mask = 3;
    QString shown;
    WhenModal([&](QDialog* d) {
        shown = QString::fromLatin1(d->metaObject()->className()) + u':' +
                QString::number(static_cast<TFmRegions*>(d)->GetRegionMask());
        d->reject();
    });
    EXPECT_FALSE(factory->EditRegions(mask));
    EXPECT_EQ(shown, QStringLiteral("TFmRegions:3"));
    EXPECT_EQ(mask, 3);
    // Another dialog class can take its place.
    factory->RegisterRegionsForm<TFmRegionsStandIn>();
    EXPECT_TRUE(factory->EditRegions(mask));
    EXPECT_EQ(TFmRegionsStandIn::Seen, 3);
    EXPECT_EQ(mask, 6);

    // The editors' commands under this edition's keys and names.
    TFmCompany* company = factory->ShowCompany(acme);
    for (const auto& [name, key] : std::vector<std::pair<const char*, QKeySequence>>{
             {"A_DeleteSection", QKeySequence("Alt+Y")},
             {"A_MoveSectionUp", QKeySequence("Alt+U")},
             {"A_MoveSectionDown", QKeySequence("Alt+D")},
             {"A_PopupMemo", QKeySequence("Alt+M")},
             {"A_PasteLines", QKeySequence("Ctrl+Alt+V")},
             {"A_PasteWithLabels", QKeySequence("Ctrl+Alt+F")},
             {"A_Discard", QKeySequence("Ctrl+Alt+Z")},
             {"A_MailingAddress", QKeySequence("Ctrl+Alt+M")},
             {"A_Delete", QKeySequence("Alt+Del")},
             {"A_AddField", QKeySequence("Ctrl+F")}})
        EXPECT_EQ(Action(company, name)->shortcut(), key) << name;
    EXPECT_EQ(company->findChild<QAction*>("A_MailMerge"), nullptr);

    // A command whose window the factory lacks tells so, and the editor goes on.
    legacy::TFormFactory bare(dm.get());
    bare.RegisterForm(QStringLiteral("TFmDefineCategories"), [] { return nullptr; });
    TFmCompany* bareCompany = bare.ShowCompany(acme);
    prompter.Messages.clear();
    Action(bareCompany, "A_Categories")->trigger();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("not registered")) << Said().toStdString();

    for (const char* window : {"TFmPeople", "TFmCompany", "TFmLabels", "TFmRelationship", "TFmImage", "TFmWideMemo",
                               "TFmPhoneNumber", "TFmChooseMailing", "TFmDefineCategories", "TFmAbout",
                               "TFmRegionsStandIn"})
        EXPECT_TRUE(factory->IsFormAvailable(QString::fromLatin1(window))) << window;
}

// The mailing choice offers the sections and companies of the legacy book and
// writes what is chosen at once.
TEST_F(LegacyEditorRoad, TheMailingAddressIsChosenFromTheLegacyBook) {
    dm->AddRelationship(john, acme, "staff");
    TFmPeople* editor = factory->ShowPerson(john);
    Activate(editor);
    for (const QString choice : {"acme Ltd", "Work"}) {
        SCOPED_TRACE(choice.toStdString());
        QStringList offered;
        WhenModal([&](QDialog* dialog) {
            auto* mailing = qobject_cast<TFmChooseMailing*>(dialog);
            ASSERT_NE(mailing, nullptr);
            for (int i = 0; i < mailing->LstItems->count(); ++i) offered << mailing->LstItems->itemText(i);
            mailing->LstItems->setCurrentIndex(mailing->LstItems->findText(choice, Qt::MatchContains));
            dialog->accept();
        });
        Action(editor, "A_MailingAddress")->trigger();
        EXPECT_EQ(offered.size(), 3) << offered.join(u',').toStdString();
        const bool company = choice == QLatin1String("acme Ltd");
        EXPECT_EQ(PeopleColumn(john, "MailingIsOrg"), company ? QString::number(acme) : QStringLiteral("0"));
        EXPECT_EQ(PeopleColumn(john, "Mailing"), company ? QString() : choice);
    }
}

// Auto-completion offers the stored values of the fields marked r = 1 in
// ValidateRules and the stored titles; the short-cut bar names the sections
// when they do not fit and scrolls to the one clicked.
TEST_F(LegacyEditorRoad, AutoCompletionFromValidateRulesAndTheSectionShortCutBar) {
    dm->InsertPredefinedField("City", "city", "", "", true);
    dm->InsertPredefinedField("Zip", "zip", "", "", false);
    dm->LoadCachedLists();
    AddField(ann, "Home", "City", "Springfield", 0);
    AddField(ann, "Home", "Zip", "12345", 1);
    dm->ExecSql("update People set Title = 'Prof.' where Id = ?", {ann});
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("Extra %1").arg(i);
        dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, ?, ?)", {john, name, 10 + i});
        for (int j = 0; j < 3; ++j)
            AddField(john, qPrintable(name), "Note", qPrintable(QString::number(j)), j);
    }
    settings.AutoComplete = true;
    settings.SectionLinks = true;
    ForgetAutoCompleteLists();
    TFmPeople* editor = factory->ShowPerson(john);
    Activate(editor);
    editor->resize(477, 543);
    editor->LoadContact(john);

    TFrmSection* home = editor->Sections()->GetSection(0);
    TFrmField* city = home->AddField("City", "", 0);
    TFrmField* zip = home->AddField("Zip", "", 0);
    city->GetEditBox()->setFocus();
    zip->GetEditBox()->setFocus();
    EXPECT_EQ(GetAutoCompleteManager(nullptr).ValueList("City"), QStringList({"Springfield"}));
    EXPECT_FALSE(GetAutoCompleteManager(nullptr).HasValueList("Zip"));
    ASSERT_NE(city->GetEditBox()->completer(), nullptr);
    EXPECT_EQ(zip->GetEditBox()->completer(), nullptr);
    EXPECT_TRUE(GetAutoCompleteManager(nullptr).ValueList("Title").contains("Prof."));

    QWidget* bar = editor->GetSectionLinksBar();
    ASSERT_NE(bar, nullptr) << "fourteen sections do not fit";
    QStringList links;
    QLabel* last = nullptr;
    for (QLabel* link : bar->findChildren<QLabel*>()) links << link->text(), last = link;
    EXPECT_EQ(links.size(), 14);
    EXPECT_EQ(links.value(0), "Home");
    ASSERT_NE(last, nullptr);
    QTest::qWait(50);   // the sections are laid out
    // Fourteen names do not go into one line of the editor: the links wrap,
    // and each reads whole inside the bar.
    for (QLabel* link : bar->findChildren<QLabel*>()) {
        EXPECT_GE(link->width(), link->sizeHint().width()) << link->text().toStdString();
        EXPECT_LE(link->geometry().right(), bar->width()) << link->text().toStdString();
    }
    EXPECT_GT(last->y(), bar->findChildren<QLabel*>().first()->y()) << "the links stayed in one line";
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_GT(editor->Sections()->verticalScrollBar()->value(), 0);
    ForgetAutoCompleteLists();
}

// The editor's keys work with the caret in a value or notes box: the box
// does not take them for itself (on X11 a line edit would delete its text on
// Ctrl+U, and the next save the field).
TEST_F(LegacyEditorRoad, TheEditorsKeysReachItsCommandsFromInsideTheBoxes) {
    TFmPeople* editor = factory->ShowPerson(john);
    Activate(editor);
    TFrmSection* home = editor->Sections()->GetSection(0);
    TFrmField* email = home->GetField(1);
    email->GetEditBox()->setFocus();
    email->GetEditBox()->setCursorPosition(4);
    QTest::keyClick(email->GetEditBox(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(home->GetField(0), email) << "moved up";
    EXPECT_EQ(email->GetFieldValue(), "john@home.example");
    QTest::keyClick(email->GetEditBox(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(home->GetField(1), email) << "moved down";
    // Ctrl+Y clears the field (a line edit would take it as redo).
    TFrmField* phone = home->GetField(0);
    TypeInto(phone->GetEditBox(), "556");
    QTest::keyClick(phone->GetEditBox(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(phone->GetFieldValue(), "");
    Action(editor, "A_Save")->trigger();
    EXPECT_EQ(Stored(john).mid(0, 3), QStringList({"Home|Ring twice", "  Email=john@home.example", "Work|"}));

    // In the notes of the contact, Ctrl+Alt+Z asks to discard (No keeps the text typed).
    TypeInto(editor->EdNotes, "typed");
    prompter.Buttons << mrNo;
    QTest::keyClick(editor->EdNotes, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(prompter.Messages, QStringList({"Do you want to discard the changes and restore?"}));
    EXPECT_EQ(editor->EdNotes->toPlainText(), "typed");
}

// No key of the editors' commands, nor any other Alt key, pressed in a box of
// the name panel changes what is stored: a box typed the letter of an Alt key
// that no enabled command took (Alt+B of a relationship tab once it was left).
TEST_F(LegacyEditorRoad, NoCommandKeyPressedInANameBoxChangesTheStoredName) {
    const auto columns = [this](qint64 id) {
        QStringList values;
        for (const char* column : {"FullName", "Title", "GivenName", "MidName", "Surname", "Notes"})
            values << PeopleColumn(id, column);
        return values.join(u'|');
    };
    const QString johnBefore = columns(john), acmeBefore = columns(acme);
    // The editor while it shows the contact, stored; the contact is opened
    // again only when a key left it or changed it.
    const auto showing = [this](const char* editorClass, qint64 id) -> TFmPeopleBase* {
        auto* editor = qobject_cast<TFmPeopleBase*>(factory->FindForm(QLatin1String(editorClass)));
        return editor && editor->GetContactId() == id && !editor->GetIsNewContact() ? editor : nullptr;
    };
    const TKeySweep person = SweepKeysInBoxes(
        [&]() -> QWidget* {
            TFmPeopleBase* editor = showing("TFmPeople", john);
            return editor && !editor->IsModified() ? editor : factory->ShowPerson(john);
        },
        "Panel1", [&] { return showing("TFmPeople", john) != nullptr; });
    const TKeySweep company = SweepKeysInBoxes(
        [&]() -> QWidget* {
            TFmPeopleBase* editor = showing("TFmCompany", acme);
            return editor && !editor->IsModified() ? editor : factory->ShowCompany(acme);
        },
        "Panel1", [&] { return showing("TFmCompany", acme) != nullptr; });
    for (const char* editorClass : {"TFmPeople", "TFmCompany"})
        if (QWidget* editor = factory->FindForm(QLatin1String(editorClass))) editor->close();
    EXPECT_EQ(person.Changed, QStringList()) << person.Changed.join(u'\n').toStdString();
    EXPECT_EQ(company.Changed, QStringList()) << company.Changed.join(u'\n').toStdString();
    EXPECT_EQ(columns(john), johnBefore);
    EXPECT_EQ(columns(acme), acmeBefore);
    // The section keys ran their commands, which found no section there.
    EXPECT_TRUE(prompter.Messages.contains(
        QStringLiteral("Please select a section or a section field first in order to move.")))
        << Said().toStdString();
    EXPECT_TRUE(person.Opened.value(QStringLiteral("Ctrl+Alt+M")).contains(QStringLiteral("TFmChooseMailing")));
}

} // namespace

// The lists are the current edition's over the legacy book's lists; a
// contact deleted from the people list leaves the book.
TEST_F(LegacyEditorRoad, TheListsOfTheLegacyBookOpenFromTheFactory) {
    const auto texts = [](TFmNav* list) {
        QStringList out;
        for (const TContactListRow& row : list->LstPeople->Items()->Rows()) out << row.Text;
        return out;
    };
    TFmNav* people = factory->ShowPeopleList(0);
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(texts(people), (QStringList{"Ann Lee", "John Smith"}));
    TFmNavCompany* companies = factory->ShowCompaniesList(0);
    ASSERT_NE(companies, nullptr);
    EXPECT_EQ(texts(companies), (QStringList{"acme Ltd"}));

    // The import windows write through the legacy book's sink.
    EXPECT_NE(factory->ShowImport(), nullptr);
}

// The quick view reads the contact through the legacy layout's XML source.
TEST_F(LegacyEditorRoad, TheQuickViewShowsTheLegacyContact) {
    // A working directory with the shipped style sheets.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    settings.SetWorkingDir(work.path());
    QDir().mkpath(work.path() + QStringLiteral("/templates"));
    const QDir shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates"));
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), work.path() + QStringLiteral("/templates/") + name));
    QString html;
    factory->GetContactHtml(html, john);
    EXPECT_TRUE(html.contains("John Smith")) << qPrintable(html.left(400));
    EXPECT_TRUE(html.contains("john@home.example")) << qPrintable(html.left(400));
}

#include "LegacyEditorRoadTest.moc"

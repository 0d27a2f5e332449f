// The editor's dialogs reached through the form factory, and the lists and
// editors that lead to them.

#include "EditorDialogs.h"
#include "FormCompany.h"
#include "export/FormExportXml.h"
#include "FormPeople.h"
#include "ListFormsFixture.h"
#include "RelationshipTabs.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Adds the editor forms to the factory of the list tests, so one factory opens lists, editors and
// dialogs on the same book. What a command did is read back through gdm with SQL, not from the
// forms alone.
class EditorDialogsForms : public ListFormsTest<TFormFactory> {
protected:
    void SetUp() override {
        ListFormsTest::SetUp();
        RegisterEditorForms(factory);
    }
    // Rows pointing at the given contact, as "ContactId:Relationship". The order by ContactId lets
    // a test compare with a fixed list; a link without a relationship name still gives a row, such
    // as "3:", and no links give an empty list.
    QStringList Links(qint64 other) {
        QStringList rows;
        auto q = gdm->OpenQuery("select ContactId, Relationship from ContactsRelationships where Other = ? "
                                "order by ContactId", {other});
        for (q->First(); !q->Eof(); q->Next()) rows << q->Fields(0).AsString() + u':' + q->Fields(1).AsString();
        return rows;
    }
    TScriptedPrompter prompter;
};

TEST_F(EditorDialogsForms, TheRelationshipDialogOffersTheKnownNamesOnceAndLearnsNewOnes) {
    // One name with blanks around it and one empty: the choices below have "friend" trimmed and no
    // entry for the empty one.
    gdm->ExecScript("insert into ContactsRelationships (ContactId, Other, Relationship) values (3, 6, ' friend ')");
    gdm->ExecScript("insert into ContactsRelationships (ContactId, Other, Relationship) values (4, 6, '')");
    QStringList offered;
    // Set up before the call, because EditRelationship returns only after its dialog has closed;
    // the handler reads and answers the dialog while it is open.
    WhenModal([&](QDialog* d) {
        offered = static_cast<TFmRelationship*>(d)->Choices();
        static_cast<TFmRelationship*>(d)->Listbox->setCurrentText("Owner");
        d->accept();
    });
    QString relationship;
    factory.EditRelationship("Zoë Brown", "Beta Corp", relationship, "");
    EXPECT_EQ(relationship, "Owner");
    EXPECT_EQ(offered, (QStringList{"Employee", "friend", "Manager"}));
    WhenModal([&](QDialog* d) {
        offered = static_cast<TFmRelationship*>(d)->Choices();
        d->reject();
    });
    factory.EditRelationship("Zoë Brown", "Beta Corp", relationship, "Owner");
    // "-1" marks a cancel, since an empty relationship is a valid value for a link. It replaces
    // the "Owner" the variable still held from the first call.
    EXPECT_EQ(relationship, "-1");
    EXPECT_EQ(offered, (QStringList{"Employee", "friend", "Manager", "Owner"}));
}

TEST_F(EditorDialogsForms, ACompanyChosenInItsListIsLinkedFromThePersonEditor) {
    TFmNavCompany* companies = factory.ShowCompaniesList(0);
    ASSERT_NE(companies, nullptr);
    const QStringList listed = Texts(companies);
    const int row = int(listed.indexOf("Beta Corp"));
    // indexOf gives -1 for a name that is not listed, which must not reach index() below.
    ASSERT_GE(row, 0);
    // The link command takes its company from this list, so the row has to be chosen, and the list
    // kept open, before the command is triggered.
    companies->LstPeople->selectionModel()->setCurrentIndex(companies->LstPeople->Items()->index(row),
                                                            QItemSelectionModel::ClearAndSelect);
    TFmPeople* zoe = factory.ShowPerson(Zoe);
    ASSERT_NE(zoe, nullptr);
    WhenModal([](QDialog* d) {
        static_cast<TFmRelationship*>(d)->Listbox->setCurrentText("Owner");
        d->accept();
    });
    zoe->Links()->A_LinkCompany->trigger();
    // Read while the editor is still open: the command itself writes the link, not the closing of
    // the editor. 3 is Zoë's id.
    EXPECT_EQ(Links(Beta), QStringList{"3:Owner"});
    EXPECT_EQ(zoe->Links()->LstCompanies->item(0)->text(), "Beta Corp  <Owner)");
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
    zoe->close();
    companies->close();
}

TEST_F(EditorDialogsForms, PeopleSelectedInTheirListAreLinkedFromTheCompanyEditor) {
    TFmNav* people = factory.ShowPeopleList(0);
    ASSERT_NE(people, nullptr);
    const QStringList listed = Texts(people);
    // Both rows are gathered first and selected in one call; a ClearAndSelect for each name would
    // leave just the last one selected.
    QItemSelection chosen;
    for (const char* name : {"John Smith", "Zoë Brown"}) {
        const QModelIndex index = people->LstPeople->Items()->index(int(listed.indexOf(name)));
        chosen.select(index, index);
    }
    people->LstPeople->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    TFmCompany* acme = factory.ShowCompany(Acme);
    ASSERT_NE(acme, nullptr);
    // No modal handler is set up here, as this command asks for no relationship. Zoë's new link
    // therefore has an empty one ("3:"), while John, linked already, keeps "Employee" and gets no
    // second row.
    acme->Links()->A_SelectedPeople->trigger();
    EXPECT_EQ(Links(Acme), (QStringList{"1:Employee", "2:Manager", "3:"}));
    acme->close();
    people->close();
}

TEST_F(EditorDialogsForms, ChooseMailingMapsThePickAndClearsOnCancel) {
    struct Case {
        const char* what;
        std::function<void(TFmChooseMailing*)> pick;
        bool ok;
        QString mailing;
        qint64 org;
    };
    // The dialog lists Home, Work and Acme Ltd at 0, 1 and 2. A section comes back as its name
    // with org 0, a company as an empty name with its id: index 1 gives "Work" and 0, index 2
    // gives "" and Acme. No mail merge and cancel both leave the two empty, so the return value
    // alone tells them apart.
    const Case cases[] = {
        {"company", [](TFmChooseMailing* d) { d->LstItems->setCurrentIndex(2); d->accept(); }, true, "", Acme},
        {"section", [](TFmChooseMailing* d) { d->LstItems->setCurrentIndex(1); d->accept(); }, true, "Work", 0},
        {"no mail merge", [](TFmChooseMailing* d) { d->BtnNoMailMergeClick(); }, true, "", 0},
        {"cancel", [](TFmChooseMailing* d) { d->reject(); }, false, "", 0},
    };
    for (const Case& c : cases) {
        QStringList shown;
        // Neither a row nor the -1 of a combo box without a current item, so a handler that never
        // ran shows up in the check.
        int preselected = -2;
        WhenModal([&](QDialog* d) {
            auto* dialog = static_cast<TFmChooseMailing*>(d);
            for (int i = 0; i < dialog->LstItems->count(); ++i) shown << dialog->LstItems->itemText(i);
            preselected = dialog->LstItems->currentIndex();
            c.pick(dialog);
        });
        // Starts as a real section, so that the cases expecting an empty name prove it was
        // cleared; it is also the entry found preselected at 0.
        QString mailing = "Home";
        qint64 org = 0;
        EXPECT_EQ(factory.ChooseMailing(mailing, org, John), c.ok) << c.what;
        EXPECT_EQ(mailing, c.mailing) << c.what;
        EXPECT_EQ(org, c.org) << c.what;
        EXPECT_EQ(shown, (QStringList{"Home", "Work", "Acme Ltd"})) << c.what;
        EXPECT_EQ(preselected, 0) << c.what;
    }
    EXPECT_EQ(factory.FindForm("TFmChooseMailing"), nullptr);
}

TEST_F(EditorDialogsForms, TheMailMergeCommandOfTheEditorWritesTheChoice) {
    TFmPeople* john = factory.ShowPerson(John);
    ASSERT_NE(john, nullptr);
    WhenModal([](QDialog* d) {
        static_cast<TFmChooseMailing*>(d)->LstItems->setCurrentIndex(2);
        d->accept();
    });
    john->findChild<QAction*>("A_MailMerge")->trigger();
    // MailingIsOrg holds the id of the chosen company rather than a yes or no, and Mailing is
    // emptied beside it. The row is read before the editor closes, so the command has already
    // stored the choice.
    gdm->OpenRead("select Mailing, MailingIsOrg from People where Id = 1");
    EXPECT_EQ(gdm->QryRead->Fields(0).AsString(), "");
    EXPECT_EQ(gdm->QryRead->Fields(1).AsLargeInt(), Acme);
    john->close();
}

TEST_F(EditorDialogsForms, ExportOptionsAreFilledOnOkAndOnCancel) {
    for (const bool ok : {true, false}) {
        WhenModal([ok](QDialog* d) {
            d->findChild<QCheckBox*>("ChkLinked")->setChecked(false);
            d->findChild<QCheckBox*>("ChkSettings")->setChecked(true);
            // The options carry the changed boxes after either button, so a caller must go by the
            // return value and not by the options to notice a cancel.
            ok ? d->findChild<QPushButton*>("BnOK")->click() : d->findChild<QPushButton*>("TntButton2")->click();
        });
        TXmlExportOptions options;
        EXPECT_EQ(factory.ChooseXmlExportOptions(options), ok);
        EXPECT_TRUE(options.Categories);
        EXPECT_FALSE(options.Links);
        EXPECT_TRUE(options.Settings);
        EXPECT_FALSE(options.MailMerge);
    }
    // Each opening starts from the designed boxes.
    WhenModal([](QDialog* d) { d->accept(); });
    TXmlExportOptions fresh;
    factory.ChooseXmlExportOptions(fresh);
    EXPECT_TRUE(fresh.Links);
    EXPECT_FALSE(fresh.Settings);
}

TEST_F(EditorDialogsForms, ThePhotoViewerIsOneWindowPlacedWhereItWasLastClosed) {
    settings->PvLeft = 30;
    settings->PvTop = 40;
    settings->PvWidth = 320;
    settings->PvHeight = 240;
    // The stored value belongs to a field whose action is "image", which gives ShowContactPhotos
    // one picture to find for Zoë (contact 3).
    gdm->ExecScript("insert into PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, MultiLine) "
                 "values ('Portrait', 'photo', 'image', 0, 0)");
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) "
                 "values (3, 4, 'Portrait', 'zoe.png', 2)");
    EXPECT_FALSE(factory.IsImageViewerOpen());
    factory.ShowContactPhotos(Zoe);
    auto* viewer = qobject_cast<TFmImage*>(factory.FindForm("TFmImage"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(factory.IsImageViewerOpen());
    EXPECT_EQ(viewer->GetPhotos(), QStringList{"zoe.png"});
    EXPECT_EQ(viewer->geometry(), QRect(30, 40, 320, 240));
    factory.ShowImages({"a.png", "b.png"});
    // The same pointer: a second request replaces the pictures in the open window instead of
    // opening another.
    EXPECT_EQ(factory.FindForm("TFmImage"), viewer);
    EXPECT_EQ(viewer->GetPhotos(), (QStringList{"a.png", "b.png"}));
    viewer->setGeometry(50, 60, 300, 200);
    viewer->close();
    // Deletion put off to the event loop would not happen here, as the test runs none; delivering
    // the DeferredDelete events removes the closed viewer before the factory is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(factory.IsImageViewerOpen());
    // Its client area is kept, so the next viewer comes back at the same place.
    EXPECT_EQ(QRect(settings->PvLeft, settings->PvTop, settings->PvWidth, settings->PvHeight), QRect(50, 60, 300, 200));

    // With no place stored the window manager places the viewer (it is not
    // put at the screen's corner, over the quick view).
    settings->PvLeft = settings->PvTop = 0;
    factory.ShowImages({"a.png"});
    // Looked up anew, because the earlier viewer has been deleted and its pointer must not be
    // used.
    viewer = qobject_cast<TFmImage*>(factory.FindForm("TFmImage"));
    ASSERT_NE(viewer, nullptr);
    // Qt sets WA_Moved once a window is given a position explicitly. Left and top both 0 count as
    // no stored place, yet the stored size of 300 by 200 is still applied.
    EXPECT_FALSE(viewer->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(viewer->size(), QSize(300, 200));
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

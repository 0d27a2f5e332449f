#pragma once
// An editor factory for tests: answers the dialogs from queues and records
// what the editor asked for, one line per call.

#include "FormPeople.h"
#include "IntfEditorForms.h"
#include "data/DmG.h"

#include <QApplication>
#include <QQueue>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class TFakeEditorForms : public IEditorForms {
public:
    QStringList Calls;
    QStringList Relationships;   // answers of EditRelationship; empty queue: "-1"
    QStringList RelationshipNames;   // "Name1|Name2|Initial" per EditRelationship
    QString Labels;                  // answer of SelectPredefinedLabels
    std::optional<QStringList> SelectedPeople;
    // EditWideText: nullopt cancels.
    std::optional<QString> WideText;
    // ChooseMailing: the answer and whether it is OK.
    bool MailingOk = false;
    QString MailingSection;
    qint64 MailingOrg = 0;

    TFmPeople* ShowPerson(qint64 Id) override { Calls << QStringLiteral("ShowPerson %1").arg(Id); return nullptr; }
    TFmCompany* ShowCompany(qint64 Id) override { Calls << QStringLiteral("ShowCompany %1").arg(Id); return nullptr; }
    bool AddPeopleInitial(const QString&) override { return false; }
    void AddCompaniesInitial(const QString&) override {}
    void UpdatePeopleListItem(const QString&, bool, qint64) override {}
    void UpdateCompaniesListItem(const QString&, bool, qint64) override {}
    void RemoveListItem(qint64 Id) override { Calls << QStringLiteral("RemoveListItem %1").arg(Id); }
    void DefineContactCategories(bool, QString&, qint64) override {}
    void ShowImages(const QStringList& Files) override { Calls << QStringLiteral("ShowImages ") + Files.join(u','); }
    bool IsImageViewerOpen() override { return false; }
    bool IsQuickViewOpen() override { return false; }
    void EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                          const QString& Initial) override {
        RelationshipNames << Name1 + u'|' + Name2 + u'|' + Initial;
        Relationship = Relationships.isEmpty() ? QStringLiteral("-1") : Relationships.takeFirst();
    }
    bool EditWideText(const QString& Caption, QString& Text, int CaretPosition) override {
        Calls << QStringLiteral("EditWideText %1 %2 %3").arg(Caption, Text).arg(CaretPosition);
        if (!WideText) return false;
        Text = *WideText;
        return true;
    }
    QString SelectPredefinedLabels() override { return Labels; }
    bool EditPredefinedField(QString&, QString&, QString&, bool&, bool&) override {
        Calls << QStringLiteral("EditPredefinedField");
        return false;
    }
    bool ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) override {
        Calls << QStringLiteral("ChooseMailing %1 %2 %3").arg(Mailing).arg(OrgId).arg(ContactId);
        Mailing = MailingSection;
        OrgId = MailingOrg;
        return MailingOk;
    }
    void QuickViewContact(qint64 Id) override { Calls << QStringLiteral("QuickViewContact %1").arg(Id); }
    std::optional<QStringList> GetSelectedPeopleIds() override { return SelectedPeople; }
    std::optional<qint64> EditorContactId(bool) override { return std::nullopt; }
    void ContactSaved(qint64) override {}
    void ContactLinksChanged(const QWidget*, qint64 ContactA, qint64 ContactB) override {
        Calls << QStringLiteral("ContactLinksChanged %1 %2").arg(ContactA).arg(ContactB);
    }
};

// A person editor on contact Id of the test's book (GDm) with the factory
// Forms, shown and active so that focus moves as the user moves it.
inline std::unique_ptr<TFmPeople> OpenActivePerson(IEditorForms& Forms, qint64 Id) {
    auto editor = std::make_unique<TFmPeople>();
    editor->SetDataModule(GDm);
    editor->SetFormFactory(&Forms);
    editor->ShowContact(Id);
    editor->show();
    QApplication::setActiveWindow(editor.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    return editor;
}

#pragma once
// The import windows over the fixture book with a factory that records the
// calls they make of the other windows (lists, editors, category dialogs)
// and answers the same-name question from a queue.

#include "ListFormsFixture.h"

#include <QQueue>

#include <optional>

class TRecordingImportFactory : public TFormFactory {
public:
    QStringList Calls;
    QQueue<int> Answers;   // same-name questions; Cancel when exhausted
    // The contact the person and the company editor show; none: no editor is open.
    std::optional<qint64> OpenPersonEditor, OpenCompanyEditor;

    void ShowCsvImport(bool CreateCategories) override { Calls << QStringLiteral("ShowCsvImport %1").arg(CreateCategories); }
    void ShowHelpPage(const QString& Page) override { Calls << "ShowHelpPage " + Page; }
    int EditPeopleCategories() override { return Record("EditPeopleCategories"), mrOk; }
    int EditCompaniesCategories() override { return Record("EditCompaniesCategories"), mrOk; }
    void RefreshPeopleCategories() override { Record("RefreshPeopleCategories"); }
    void RefreshCompaniesCategories() override { Record("RefreshCompaniesCategories"); }
    void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) override {
        Calls << QStringLiteral("DefineCategoriesOfContacts %1 %2").arg(Ids.size()).arg(IsCompany);
    }
    TFmPeople* ShowPerson(qint64 Id) override { return Calls << QStringLiteral("ShowPerson %1").arg(Id), nullptr; }
    TFmCompany* ShowCompany(qint64 Id) override { return Calls << QStringLiteral("ShowCompany %1").arg(Id), nullptr; }
    void RefreshPeopleList() override { Record("RefreshPeopleList"); }
    void RefreshCompaniesList() override { Record("RefreshCompaniesList"); }
    void RefreshPeopleInitials() override { Record("RefreshPeopleInitials"); }
    void RefreshCompaniesInitials() override { Record("RefreshCompaniesInitials"); }
    std::optional<qint64> EditorContactId(bool IsCompany) override {
        return IsCompany ? OpenCompanyEditor : OpenPersonEditor;
    }
    int ShowImportOptions() override { return Answers.isEmpty() ? mrCancel : Answers.dequeue(); }
    // The floating quick view beside the same-name question has no window here.
    QObject* ShowFloatingQuickView(int, int, qint64) override { return nullptr; }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode&, int, int) override { return nullptr; }

private:
    void Record(const char* call) { Calls << QString::fromLatin1(call); }
};

#include "FormFactory.h"

#include "DataInterfaces.h"
#include "DmG.h"

#include "EditorDialogs.h"
#include "FormCompany.h"
#include "FormLabels.h"
#include "FormPeople.h"
#include "FormPredefined.h"
#include "base/Exceptions.h"
#include "export/FormExportXml.h"

#include <QPointer>

namespace legacy {

namespace {

qint64 ContactIdInRange(qint64 Id) { return LegacyContactId(Id); }
qint64 CategoryIdInRange(qint64 Id) { return LegacyCategoryId(Id); }

// Entries that are numbers are range-checked here; an entry that is none is
// refused by the operation itself, as in the other edition.
const QStringList& CategoryIdsInRange(const QStringList& Ids) {
    for (const QString& text : Ids) {
        bool number = false;
        const qint64 id = text.trimmed().toLongLong(&number);
        if (number) LegacyCategoryId(id);
    }
    return Ids;
}

} // namespace

TFormFactory::TFormFactory(TGDm* Dm, QObject* parent)
    : ::TFormFactory(static_cast<IDataModule*>(Dm), parent), Dm_(Dm) {
    RegisterLegacyForms(*this);
}

bool TFormFactory::EditRegions(qint32& Mask) {
    QPointer<QWidget> dialog = RegionsFormClass_.isEmpty() ? nullptr : CreateDialog(RegionsFormClass_);
    if (!dialog || !RunRegions_) NotAvailable("EditRegions");
    const bool ok = RunRegions_(dialog, Mask);
    delete dialog.data();
    return ok;
}

TFmNav* TFormFactory::ShowPeopleList(qint64 CategoryId) {
    return ::TFormFactory::ShowPeopleList(CategoryIdInRange(CategoryId));
}
TFmNavCompany* TFormFactory::ShowCompaniesList(qint64 CategoryId) {
    return ::TFormFactory::ShowCompaniesList(CategoryIdInRange(CategoryId));
}
TFmPeople* TFormFactory::ShowPerson(qint64 Id) { return ::TFormFactory::ShowPerson(ContactIdInRange(Id)); }
TFmCompany* TFormFactory::ShowCompany(qint64 Id) { return ::TFormFactory::ShowCompany(ContactIdInRange(Id)); }
void TFormFactory::UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) {
    ::TFormFactory::UpdatePeopleListItem(Text, IsNew, ContactIdInRange(Id));
}
void TFormFactory::UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) {
    ::TFormFactory::UpdateCompaniesListItem(Text, IsNew, ContactIdInRange(Id));
}
void TFormFactory::RemoveListItem(qint64 Id) { ::TFormFactory::RemoveListItem(ContactIdInRange(Id)); }
void TFormFactory::DefineContactCategories(bool IsCompany, QString& IdsText, qint64 Id) {
    ::TFormFactory::DefineContactCategories(IsCompany, IdsText, ContactIdInRange(Id));
}
void TFormFactory::DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) {
    for (const QString& text : Ids) {
        bool number = false;
        const qint64 id = text.trimmed().toLongLong(&number);
        if (number) ContactIdInRange(id);
    }
    ::TFormFactory::DefineCategoriesOfContacts(Ids, IsCompany);
}
TFmNav* TFormFactory::ShowPeopleListByCategories(const QStringList& CategoryIds) {
    return ::TFormFactory::ShowPeopleListByCategories(CategoryIdsInRange(CategoryIds));
}
TFmNavCompany* TFormFactory::ShowCompaniesListByCategories(const QStringList& CategoryIds) {
    return ::TFormFactory::ShowCompaniesListByCategories(CategoryIdsInRange(CategoryIds));
}
void TFormFactory::QuickViewContact(qint64 Id) { ::TFormFactory::QuickViewContact(ContactIdInRange(Id)); }
QObject* TFormFactory::ShowFloatingQuickView(int Left, int Top, qint64 Id) {
    return ::TFormFactory::ShowFloatingQuickView(Left, Top, ContactIdInRange(Id));
}
void TFormFactory::GetContactHtml(QString& Html, qint64 Id) {
    ::TFormFactory::GetContactHtml(Html, ContactIdInRange(Id));
}
bool TFormFactory::ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) {
    return ::TFormFactory::ChooseMailing(Mailing, OrgId, ContactIdInRange(ContactId));
}
void TFormFactory::ShowContactPhotos(qint64 Id) { ::TFormFactory::ShowContactPhotos(ContactIdInRange(Id)); }

bool TFormFactory::PickCategories(QStringList&, QStringList&, bool) {
    throw EAppError(QStringLiteral("The form factory of this edition has no operation PickCategories: it picks no "
                                   "categories."));
}

QStringList TFormFactory::MailingSources(qint64 ContactId, int& SectionCount) {
    SectionCount = 0;
    if (!Dm_ || !Dm_->Connected()) return {};
    return Dm_->GetMailingSources(LegacyContactId(ContactId), SectionCount);
}

QStringList TFormFactory::ContactPhotoFiles(qint64 ContactId) {
    QStringList photos;
    if (Dm_ && Dm_->Connected()) Dm_->GetImageFieldValues(LegacyContactId(ContactId), photos);
    return photos;
}

void RegisterLegacyForms(TFormFactory& Factory) {
    Factory.RegisterForm<TFmPeople>();
    Factory.RegisterForm<TFmCompany>();
    Factory.RegisterForm<TFmLabels>();
    Factory.RegisterForm<TFmRelationship>();
    Factory.RegisterForm<TFmImage>();
    Factory.RegisterForm<TFmWideMemo>();
    Factory.RegisterForm<TFmPhoneNumber>();
    Factory.RegisterForm<TFmChooseMailing>();
    Factory.RegisterForm<TFmPredefined>();
    Factory.RegisterForm<TFmPredefinedFields>();
    Factory.RegisterForm<TFmPredefinedField>();
}

} // namespace legacy

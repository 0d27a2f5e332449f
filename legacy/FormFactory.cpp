/*
 * Adapts the shared form factory to the legacy data module: it registers the window classes with
 * their creators, range-checks ids on their way to the base operations, and replaces the
 * operations that differ. Construction only registers; the creators run later, when a window is
 * wanted. Most overrides that take an id check it and then delegate, while the reads of mailing
 * sources and photos go straight to the data module. That module may be null, so code that calls
 * into it tests the pointer first.
 */
#include "FormFactory.h"

#include "DataInterfaces.h"
#include "DmG.h"
#include "CsvFieldDef.h"
#include "import/FormCSV.h"

#include "EditorDialogs.h"
#include "FormCompany.h"
#include "FormLabels.h"
#include "FormPeople.h"
#include "FormPredefined.h"
#include "RelationshipTabs.h"
#include "app/FormRegistry.h"
#include "app/QuickViewForms.h"
#include "quickview/FormQuickView.h"
#include "XmlDomCreator.h"
#include "base/Exceptions.h"
#include "categories/FormDefineCategories.h"
#include "export/FormExportXml.h"
#include "options/FormRegions.h"
#include "options/FormBatchProcessing.h"
#include "automation/ComSyncFacade.h"
#include "automation/ComVuvevuZadudiriLegacy.h"
#include "main/FormAbout.h"
#include "import/FormBasicMapping.h"
#include "import/FormSync.h"
#include "main/FormLayoutProfile.h"
#include "FormGetSections.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>

namespace legacy {

namespace {

// Gives the checked id back as 64 bits, so the check can stand inside the argument of a base call
// and throw before the base method is entered.
qint64 ContactIdInRange(qint64 Id) { return LegacyContactId(Id); }
qint64 CategoryIdInRange(qint64 Id) { return LegacyCategoryId(Id); }

// Entries that are numbers are range-checked here; an entry that is none is
// refused by the operation itself, as in the other edition.
const QStringList& CategoryIdsInRange(const QStringList& Ids) {
    // Only the check trims: " 12 " is tested as 12 but travels on with its blanks. Digits too long
    // for 64 bits fail the conversion and so count as no number here.
    for (const QString& text : Ids) {
        bool number = false;
        const qint64 id = text.trimmed().toLongLong(&number);
        if (number) LegacyCategoryId(id);
    }
    // The caller's own list, not a copy: the result is valid only while the argument lives.
    return Ids;
}

} // namespace

TFormFactory::TFormFactory(TGDm* Dm, QObject* parent)
    : ::TFormFactory(static_cast<IDataModule*>(Dm), parent), Dm_(Dm) {
    RegisterLegacyForms(*this);
    // The quick views: the current edition's, reading the contact as this
    // layout's XML writer gives it.
    RegisterForm<TFmQuickView>();
    // Each call builds a new source. The lambda holds the bare module pointer, so the module must
    // outlive its use; with no module the result is null.
    SetQuickViewForms(std::make_unique<TQuickViewForms>([Dm]() -> std::unique_ptr<TContactXmlSource> {
        if (!Dm) return nullptr;
        auto source = std::make_unique<TLegacyXmlSource>();
        source->DataModule = Dm;
        return source;
    }));
}

bool TFormFactory::EditRegions(qint32& Mask) {
    QPointer<QWidget> dialog = RegionsFormClass_.isEmpty() ? nullptr : CreateDialog(RegionsFormClass_);
    // Both the dialog and its runner are needed. The next lines use them untested, so NotAvailable
    // must not return.
    if (!dialog || !RunRegions_) NotAvailable("EditRegions");
    const bool ok = RunRegions_(dialog, Mask);
    // QPointer turns null if the dialog is destroyed while it runs, and deleting null does
    // nothing.
    delete dialog.data();
    return ok;
}

// This override and the similar ones below add the range check alone; an id that does not fit
// never reaches the base operation.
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
    // The whole list is checked before the base starts, so an id out of range in last place stops
    // the operation before the first contact is handled.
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

// Refuses every call. FormOperations drops the matching entry, so the two have to change together.
bool TFormFactory::PickCategories(QStringList&, QStringList&, bool) {
    throw EAppError(QStringLiteral("The form factory of this edition has no operation PickCategories: it picks no "
                                   "categories."));
}

QStringList TFormFactory::MailingSources(qint64 ContactId, int& SectionCount) {
    // Set ahead of the early return, so without a connection the caller gets an empty list and a
    // count of 0. The id is not range-checked in that case.
    SectionCount = 0;
    if (!Dm_ || !Dm_->Connected()) return {};
    return Dm_->GetMailingSources(LegacyContactId(ContactId), SectionCount);
}

QStringList TFormFactory::ContactPhotoFiles(qint64 ContactId) {
    QStringList photos;
    if (Dm_ && Dm_->Connected()) Dm_->GetImageFieldValues(LegacyContactId(ContactId), photos);
    return photos;
}

namespace {

// The editors' commands whose keys (or names) this edition gives otherwise
// than the current one; the others keep theirs.
struct TLegacyKey {
    const char* Action;
    QKeySequence Key;
    const char* Name = nullptr;   // the command's name in this edition, when it has another
};

void GiveLegacyKeys(TFmPeopleBase& Editor) {
    const TLegacyKey keys[] = {
        {"A_DeleteSection", QKeySequence(Qt::ALT | Qt::Key_Y)},
        {"A_MoveSectionUp", QKeySequence(Qt::ALT | Qt::Key_U)},
        {"A_MoveSectionDown", QKeySequence(Qt::ALT | Qt::Key_D)},
        {"A_PopupMemo", QKeySequence(Qt::ALT | Qt::Key_M)},
        {"A_PasteLines", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)},
        {"A_PasteWithLabels", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {"A_Discard", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
        {"A_MailMerge", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), "A_MailingAddress"},
        {"A_ChangeName", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
    };
    for (const TLegacyKey& key : keys) {
        // Looks up by object name among the editor's direct children. A command the editor lacks
        // is skipped, so one table serves both editors.
        auto* action = Editor.findChild<QAction*>(QLatin1String(key.Action), Qt::FindDirectChildrenOnly);
        if (!action) continue;
        action->setShortcut(key.Key);
        // Renaming must follow the lookup: once A_MailMerge has become A_MailingAddress, the old
        // name finds nothing, and later lookups need the new one.
        if (key.Name) action->setObjectName(QLatin1String(key.Name));
    }
}

// The creator holds the factory by reference, so the factory must outlive it, and asks for the
// data module only when a window is made. The form's name comes from the meta-object: an editor
// without its own Q_OBJECT would register under its base class's name.
template <class TEditor>
void RegisterLegacyEditor(TFormFactory& Factory) {
    Factory.RegisterForm(QString::fromLatin1(TEditor::staticMetaObject.className()), [&Factory] {
        auto* editor = new TEditor();
        editor->SetDataModule(Factory.DataModule());
        GiveLegacyKeys(*editor);
        editor->Links()->SetKeys(TRelationshipTabs::TKeys::Alt);
        return editor;
    });
}

} // namespace

void TFormFactory::EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                                    const QString& Initial) {
    // Stays "-1" when there is no data module. It is written before Initial is read, so a caller
    // must not pass the same string for both.
    Relationship = QStringLiteral("-1");
    if (!Dm_) return;
    AskRelationshipApart(Dm_->Relationships(), Name1, Name2, Initial, Relationship, QApplication::activeWindow());
}

TFmBatchProcessing* TFormFactory::ShowBatchProcessing() {
    TFmBatchProcessing* form = ::TFormFactory::ShowBatchProcessing();
    if (form)
        form->SetChoiceCaption(TFmBatchProcessing::PeopleSectionName,
                               QStringLiteral("Change section name of selected contacts in the People List"));
    return form;
}

QList<TFormOperation> TFormFactory::FormOperations() const {
    QList<TFormOperation> operations = ::TFormFactory::FormOperations();
    // Compares characters, since equal literals need not share an address.
    operations.removeIf([](const TFormOperation& op) { return qstrcmp(op.Operation, "PickCategories") == 0; });
    // The cast is unchecked, so this entry may be run only against a legacy factory. The mask
    // starts at 1 and its edited value is dropped.
    operations.append({"EditRegions", "TFmRegions", [](::TFormFactory& f) {
                           qint32 mask = 1;
                           static_cast<TFormFactory&>(f).EditRegions(mask);
                       }});
    return operations;
}

void TFormFactory::PrepareAbout(TFmAbout& About) {
    About.SetEdition(QStringLiteral("VelmoraV5"), QStringLiteral("Version 5  (") + kLegacyChangeLogVersion + u')');
}

void TFormFactory::PrepareSyncWindow(TFmSync& Window) {
    if (!Dm_) return;
    // The callback captures this local pointer instead of the factory, so it depends on the module
    // alone staying alive. It fetches the change log anew at each save.
    TGDm* dm = Dm_;
    Window.SetFacade(std::make_unique<TSyncFacade>(dm->SyncWrites()));
    Window.SetChangeLogWriter([dm](const QString& file, const QDateTime& anchor) {
        TSyncFacade::SaveChangeLogToFile(dm->ChangeLog(), file, anchor);
    });
    Window.SetMaintenance(dm);
}

ICategoryTree* TFormFactory::CategoryTreeFor(const QString& FormClass, const char* operation) {
    // Tested before the module, so a form that is not offered gives null even without one; the
    // exception is kept for an offered form that has no data to work on.
    if (!FindForm(FormClass) && !IsFormAvailable(FormClass)) return nullptr;
    if (!Dm_)
        throw EAppError(QStringLiteral("The form factory was given no data module: %1 cannot reach the address book.")
                            .arg(QString::fromLatin1(operation)));
    return &Dm_->CategoryTree();
}

// The two editors need the legacy keys and link keys set at creation, so they go through
// RegisterLegacyEditor instead of plain RegisterForm.
void RegisterLegacyForms(TFormFactory& Factory) {
    RegisterLegacyEditor<TFmPeople>(Factory);
    RegisterLegacyEditor<TFmCompany>(Factory);
    Factory.RegisterForm<TFmLabels>();
    Factory.RegisterForm<TFmRelationship>();
    Factory.RegisterForm<TFmImage>();
    Factory.RegisterForm<TFmWideMemo>();
    Factory.RegisterForm<TFmPhoneNumber>();
    Factory.RegisterForm<TFmChooseMailing>();
    Factory.RegisterForm<TFmPredefined>();
    Factory.RegisterForm<TFmPredefinedFields>();
    Factory.RegisterForm<TFmPredefinedField>();
    // The section choice of the template dialogs and its basic field
    // mapping, the layout names, the one-line address and the change-log
    // test window.
    Factory.RegisterForm<TFmGetSections>();
    Factory.RegisterForm<TFmBasicMapping>();
    Factory.RegisterForm<TFmLayoutProfile>();
    Factory.RegisterForm<TFmOneLineAddress>();
    Factory.RegisterForm<TFmSync>();
    // The lists, the category windows and the searches, options and batch
    // processing, and the import windows: the current edition's, over this
    // module's interfaces.
    RegisterListForms(Factory);
    RegisterOptionsForms(Factory);
    RegisterImportForms(Factory);
    RegisterLegacyCsvImportForm(Factory);
    Factory.RegisterRegionsForm<TFmRegions>();
    // The options of the XML export with options.
    Factory.RegisterForm<TFmExportXml>();
}

void RegisterLegacyCsvImportForm(TFormFactory& Factory) {
    Factory.RegisterForm(QStringLiteral("TFmCSV"), [] {
        auto* window = new TFmCSV();
        // The field definition comes from the fixed kCsvImportColumns: the document and table
        // passed in are ignored, and NameFallback is the one argument that counts.
        window->SetEdition({[](const TXmlDocument&, const TCsvTable&, bool NameFallback) {
            return BuildFieldDef(kCsvImportColumns, NameFallback);
        }});
        return window;
    });
}

} // namespace legacy

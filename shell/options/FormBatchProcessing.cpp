/*
 * Lets the user pick one kind of bulk change, gathers what that change needs and hands the work to
 * the data module. ProcessClick is the dispatcher: it reads the chosen radio button and calls the
 * matching handler. The section and field handlers ask for names first, then fetch the ids
 * selected in the people or companies list, and after the change put an empty contact in the
 * editor. Without a data module "Process" does nothing. Without a form factory the initials can
 * still be recomputed, but section and field renames stop at the note that asks for a selection.
 */
#include "options/FormBatchProcessing.h"

#include "forms/BusyCursor.h"
#include "forms/FormHelpers.h"
#include "forms/IntfFormFactory.h"
#include "options/FormLegacyDateFormat.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "data/IntfBatchProcessing.h"
#include "db/IdList.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <iterator>
#include <optional>

namespace {

// The position of a caption becomes its button id and must equal the TChoice value of the same
// change, because ProcessClick switches on that id. "Refresh initials by name" stands at 1 and is
// InitialsByName = 1. Moving a caption means moving its enumerator too.
const char* const kChoices[] = {
    "Refresh initials by surname",
    "Refresh initials by name",
    "Change section name of selected contact in the People List",
    "Change section name of selected contacts in the Companies List",
    "Change field name of selected contacts in the People List",
    "Change field name of selected contacts in the Companies List",
    "Convert date fields of all contacts into ISO format (yyyy-mm-dd)",
    "Change a relationship tag of all contacts containing the tag",
};

// Asks the names in order; nothing when one box is cancelled.
std::optional<QStringList> AskNames(std::initializer_list<const char*> captions) {
    // On success the list has exactly one answer per caption, in the same order, so callers may
    // index it with at() without checking its size. Answers given before a cancelled box are
    // dropped with the list.
    QStringList names;
    for (const char* caption : captions) {
        QString value;
        if (!Prompter().InputQuery(TranslateText(QString::fromLatin1(caption)), QString(), value, false))
            return std::nullopt;
        names << value;
    }
    return names;
}

} // namespace

TFmBatchProcessing::TFmBatchProcessing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmBatchProcessing"));
    setWindowTitle(QStringLiteral("Batch Processing"));
    Group1 = new QGroupBox(this);
    Group1->setObjectName(QStringLiteral("Group1"));
    Choices = new QButtonGroup(this);
    auto* group = new QVBoxLayout(Group1);
    // The loop index is used both as the button id and in the object name, so the eight choices
    // become Group1Item0 to Group1Item7 with ids 0 to 7.
    for (int i = 0; i < int(std::size(kChoices)); ++i) {
        auto* choice = new QRadioButton(QString::fromLatin1(kChoices[i]), Group1);
        choice->setObjectName(QStringLiteral("Group1Item%1").arg(i));
        Choices->addButton(choice, i);
        group->addWidget(choice);
    }
    TntButton1 = new QPushButton(QStringLiteral("Process"), this);
    TntButton1->setObjectName(QStringLiteral("TntButton1"));
    TntButton2 = new QPushButton(QStringLiteral("Close"), this);
    TntButton2->setObjectName(QStringLiteral("TntButton2"));
    // Failures are caught inside the slot because an exception must not travel through Qt's event
    // loop. Code that calls ProcessClick directly gets the exception itself.
    connect(TntButton1, &QPushButton::clicked, this, [this] {
        try {
            ProcessClick();
        } catch (const Exception& e) {
            ReportFailure(e, QStringLiteral(" While processing in a batch."));
        }
    });
    connect(TntButton2, &QPushButton::clicked, this, &QWidget::close);
    CloseOnEscape(this, TntButton2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(TntButton1);
    buttons->addWidget(TntButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group1);
    layout->addLayout(buttons);
    // Comes last, when the captions and buttons exist. A caption set later misses this pass, which
    // is why SetChoiceCaption translates its own text.
    TranslateForm(this);
}

void TFmBatchProcessing::SetDataModule(IBatchProcessing* DataModule) {
    this->DataModule = DataModule;
    QAbstractButton* relationships = Choices->button(RelationshipName);
    // With no module set the choice stays on offer; only a module that says it cannot rename
    // relationships takes it away.
    const bool offered = !DataModule || DataModule->CanRenameRelationships();
    if (!offered && relationships->isChecked()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the moment. Without this the hidden choice would stay checked and "Process" would still
        // run it; now ItemIndex gives -1.
        Choices->setExclusive(false);
        relationships->setChecked(false);
        Choices->setExclusive(true);
    }
    relationships->setVisible(offered);
}

void TFmBatchProcessing::SetChoiceCaption(TChoice Choice, const QString& Caption) {
    if (QAbstractButton* choice = Choices->button(Choice)) choice->setText(TranslateText(Caption));
}

int TFmBatchProcessing::ItemIndex() const { return Choices->checkedId(); }

void TFmBatchProcessing::SetItemIndex(int Index) {
    // An index without a button, such as -1 or 8, leaves the present choice as it is.
    if (QAbstractButton* choice = Choices->button(Index)) choice->setChecked(true);
}

void TFmBatchProcessing::ProcessClick() {
    if (!DataModule) return;
    switch (ItemIndex()) {
    case InitialsBySurname:
    case InitialsByName: {
        {
            // The inner block ends the life of the busy cursor object before the open windows are
            // refreshed.
            TBusyCursor busy;
            DataModule->RecomputeInitials(ItemIndex() == InitialsBySurname);
        }
        if (FormFactory) FormFactory->RefreshPeopleInitials();
        break;
    }
    case PeopleSectionName: RenameSection(false); break;
    case CompaniesSectionName: RenameSection(true); break;
    case PeopleFieldName: RenameField(false); break;
    case CompaniesFieldName: RenameField(true); break;
    case DateFieldsToIso: ConvertDates(); break;
    case RelationshipName: RenameRelationship(); break;
    default: break;
    }
}

namespace {
// The ids selected in the list of the kind; nothing, and a note, when that
// list is not open or has nothing selected.
std::optional<QStringList> SelectedIds(IMainForms* factory, bool companies) {
    std::optional<QStringList> ids;
    if (factory) ids = companies ? factory->GetSelectedCompaniesIds() : factory->GetSelectedPeopleIds();
    // A list that is not open (no value) and a list with nothing selected (empty value) are
    // treated alike, so callers that get a value can rely on at least one id.
    if (!ids || ids->isEmpty()) {
        ShowMessageDlg(TranslateText(companies ? QStringLiteral("Please select the contacts in the Companies List first.")
                                               : QStringLiteral("Please select the contacts in the People List first.")),
                       TMsgDlgType::mtInformation, mbOK);
        return std::nullopt;
    }
    return ids;
}

// The editor of the kind shows a new, empty contact: the one it showed may
// have changed underneath it.
void ShowNewContact(IMainForms* factory, bool companies) {
    if (!factory) return;
    if (companies) factory->ShowCompany(-1);
    else factory->ShowPerson(-1);
}
} // namespace

void TFmBatchProcessing::RenameSection(bool Companies) {
    // names holds the old name at 0 and the new one at 1. The selection is looked up only after
    // both are given, so a cancelled box ends the run without a note about the lists.
    const std::optional<QStringList> names = AskNames({"Section Name", "New Section Name"});
    if (!names || IsBlankBatchName(names->at(1))) return;
    const std::optional<QStringList> ids = SelectedIds(FormFactory, Companies);
    if (!ids) return;
    {
        TBusyCursor busy;
        DataModule->RenameSection(names->at(0), names->at(1), ParseIdList(*ids));
    }
    ShowNewContact(FormFactory, Companies);
}

void TFmBatchProcessing::RenameField(bool Companies) {
    const std::optional<QStringList> names = AskNames({"Section Name", "Field Name", "New Field Name"});
    // Index 2 is the new field name, the last of the three answers; 0 and 1 say which section and
    // which field to look for.
    if (!names || IsBlankBatchName(names->at(2))) return;
    const std::optional<QStringList> ids = SelectedIds(FormFactory, Companies);
    if (!ids) return;
    {
        TBusyCursor busy;
        DataModule->RenameField(names->at(0), names->at(1), names->at(2), ParseIdList(*ids));
    }
    ShowNewContact(FormFactory, Companies);
}

void TFmBatchProcessing::ConvertDates() {
    TFmDateFormat dialog(this);
    TDateFormatSettings format;
    // Cancel leaves before the data module is called. The busy cursor is created only after the
    // dialog has closed, so the dialog itself never shows it, and it lasts until the conversion
    // returns.
    if (!dialog.Execute(format)) return;
    TBusyCursor busy;
    DataModule->ConvertDateFieldsToIso(format);
}

void TFmBatchProcessing::RenameRelationship() {
    const std::optional<QStringList> names = AskNames({"Old Relationship Name", "New Relationship Name"});
    // The module is asked again here, independently of whether the radio button is visible. No ids
    // are gathered, since this change goes by the tag and not by a selection.
    if (!names || !DataModule->CanRenameRelationships()) return;
    DataModule->RenameRelationship(names->at(0), names->at(1));
}

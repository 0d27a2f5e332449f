/*
 * Shows the program's preferences on tabbed pages and writes them back when the user presses OK.
 * Most controls come from tables that tie an object name and a page to a member of the settings;
 * the constructor builds them, and FillControls and StoreControls later find them again by name.
 * Execute fills the controls, runs the dialog, stores the values and then has them saved. Section
 * lists, "Undefine Myself", scripts and the change log do not wait for this: their buttons act at
 * once. The settings must be loaded before the dialog is filled or shown, as Settings() throws
 * otherwise.
 */
#include "options/FormOptions.h"

#include "forms/FormHelpers.h"

#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "data/DbSettings.h"
#include "data/IntfMaintenance.h"
#include "settings/EditorPreferences.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QStandardItemModel>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontComboBox>
#include <QIcon>
#include <QPixmap>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// Used as index into the list of pages and compared with the current tab, so the order must be
// that of pageNames in the constructor.
enum TPage { General, View, NewContact, ImportExport, Style, Database, Applications, MapServices };

// One row describes a check box completely: building, filling and storing all walk the table, so a
// new bool preference needs a new row and no further code. Name has to be unique in the dialog,
// because the control is found again by it.
struct TCheckPref {
    const char* Name;
    TPage Page;
    const char* Caption;
    bool TPreferences::*Pref;
    // Shown only where the store offers it (nullptr: always).
    bool TPreferenceOffer::*Offer = nullptr;
};
// Within a page the boxes appear in table order. The constructor looks up "ChkListBySurname" and
// "ChkMultiRel" by name and connects the first, so renaming or removing these rows needs a change
// there as well.
const TCheckPref kChecks[] = {
    {"ChkSaveLayout", General, "Save layout on exit", &TPreferences::SaveLayoutOnExit},
    {"ChkPreview", General, "Always preview before printing", &TPreferences::ToPreview},
    {"ChkRememberCategory", General, "Remember category", &TPreferences::CatEnabled},
    {"ChkTabStop", General, "TAB stop at field names", &TPreferences::TabStopAtFieldName},
    {"ChkMultiRel", General, "Enable multi-relationship to a contact", &TPreferences::EnableMultiRel,
     &TPreferenceOffer::MultiRelationships},
    {"ChkAutoComplete", General, "Auto complete with some fields", &TPreferences::AutoComplete},
    {"ChkRecursiveCategory", General, "List contacts of categories recursively",
     &TPreferences::RecursiveCategoryListing},
    {"ChkShowQv", View, "Show Quick View always", &TPreferences::ShowQv},
    {"ChkShowPv", View, "Show Photo Viewer always", &TPreferences::ShowPv},
    {"ChkEnableDemo", View, "Enable demo link ", &TPreferences::EnableDemo},
    {"ChkListBySurname", View, "Sort by surname when listing people", &TPreferences::ListBySurname},
    {"ChkTrayIcon", View, "Enable tray icon", &TPreferences::TrayEnabled},
    {"ChkStatus", View, "Show Status Bar", &TPreferences::ShowHintBar},
    {"ChkShowCount", View, "Show the number of contacts listed", &TPreferences::ShowCount},
    {"ChkSectionLinks", View, "Enable shortcuts to sections", &TPreferences::SectionLinks},
    {"ChkHideContactsCompany", View, "Hide contacts tab in Company window", &TPreferences::HideContactsCompany},
    {"ChkQuickSearch", View, "Quick search by contact name", &TPreferences::QuickSearchName},
    {"ChkCompactUI", View, "Compact UI", &TPreferences::CompactUI},
    {"ChkVCardUnicode", ImportExport, "Unicode Encoding", &TPreferences::vCardUnicode, &TPreferenceOffer::vCardUnicode},
    {"ChkVCardsSingleFile", ImportExport, "Multiple contacts in one vCard file", &TPreferences::vCardsSingleFile},
    {"ChkEnableActionPlugin", Applications, "Enable action plugin", &TPreferences::EnableActionPlugin},
    {"ChkChangeLog", Applications, "Enable change log for synchronization ", &TPreferences::EnableSyncLog},
    {"ChkUseRoadTypes", MapServices, "Use road types", &TPreferences::UseRoadTypes},
};

// Outlook's automation does not exist on this system: a book may still hold
// the choice, so it stays in its place, marked, and cannot be chosen anew.
const char* const kOutlookChoice = "Microsoft Office Outlook (not available on this system)";

// A list whose preference is the position of the chosen entry.
struct TListPref {
    const char* Name;
    TPage Page;
    const char* Caption;
    // Refers to its strings without owning them. The array behind it lives as long as the table,
    // because the rows are initialised in place with braces.
    std::initializer_list<const char*> Items;
    // Receives the bare position, so the order of Items is part of the stored data. New entries
    // belong at the end; inserting or removing one would give saved numbers another meaning.
    int TPreferences::*Pref;
};
// With an emailer value of 2 the box shows "Email Launcher". This holds only because the disabled
// Outlook entry still occupies position 1.
const TListPref kLists[] = {
    {"CombTabPosition", View, "Tab position:", {"Top", "Left", "Bottom", "Right"}, &TPreferences::TabPosition},
    {"CombShowNames", View, "Show names:",
     {"Full name only", "Full name, surname and given name", "Full name, and not tabbing on other name fields",
      "Surname and given name"},
     &TPreferences::ShowNames},
    {"CombXsl", View, "Quick View:", {"Normal", "Advanced", "Communication", "Postal address"},
     &TPreferences::ActionXsl},
    {"CombHtmlTarget", ImportExport, "HTML target:",
     {"File", "Save to File and Open with default Browser", "Microsoft Internet Explorer"},
     &TPreferences::HtmlTarget},
    {"CbEmail", Applications, "Emailer:",
     {"Windows Default Emailer", kOutlookChoice, "Email Launcher", "Shell Mail"},
     &TPreferences::EmailerTypeAsInt},
    {"CombMaps", MapServices, "Map service:", {"None", "Google Maps"}, &TPreferences::MapService},
    {"CombAddressOrder", MapServices, "Address order:",
     {"Minor to major", "Major to minor", "Show choices, by default minor to major",
      "Show choices, by default major to minor"},
     &TPreferences::AddressOrder},
};

// Text rows have no offer condition: they are shown, filled and stored whatever the store offers.
struct TTextPref {
    const char* Name;
    TPage Page;
    const char* Caption;
    QString TPreferences::*Pref;
};
const TTextPref kTexts[] = {
    {"EdBirthday", General, "Birthday Field:", &TPreferences::BirthdayField},
    {"EdFilesFolder", Database, "Default Files Folder (empty: the folder \"Files\" in the working directory)",
     &TPreferences::FilesFolder},
    {"EdDbAlias", Database, "Database Alias Name", &TPreferences::DatabaseAlias},
    {"EdSummaryFormat", Applications, "Summary format:", &TPreferences::iCalendarSummaryFormat},
    {"EdDescriptionTemplate", Applications, "Description Template:", &TPreferences::iCalendarDescriptionTemplate},
    {"EdPhonePrefix", Applications, "Phone Prefix", &TPreferences::PhonePrefix},
    {"EdSkypePrefix", Applications, "Skype Phone Prefix", &TPreferences::SkypePhonePrefix},
    {"EdGoogleURL", MapServices, "Google Map Base URL", &TPreferences::GoogleBaseURL},
    {"EdRoadTypes", MapServices, "Road Types", &TPreferences::RoadTypes},
    {"EdNation", MapServices, "Nation:", &TPreferences::DefaultNation},
    {"EdRegion", MapServices, "Region:", &TPreferences::DefaultRegion},
    {"EdCity", MapServices, "City:", &TPreferences::DefaultCity},
    {"EdSeparator", MapServices, "Separator:", &TPreferences::AddressSeparator},
};

// Has no page member because the constructor puts all colour rows on the Style page.
struct TColorPref {
    const char* Name;
    const char* Caption;
    TColor TPreferences::*Pref;
};
const TColorPref kColors[] = {
    {"EdColorEdited", "Edited entry", &TPreferences::EditedColor},
    {"EdColorInserted", "Inserted entry", &TPreferences::InsertedColor},
    {"EdColorPeopleNav", "People navigation", &TPreferences::PeopleNavColor},
    {"EdColorCompaniesNav", "Companies navigation", &TPreferences::CompaniesNavColor},
    {"EdColorCommand", "Command bars", &TPreferences::CommandColor},
    {"EdColorBk", "Main window", &TPreferences::BkColor},
    {"EdColorCurrent", "Highlighted field", &TPreferences::FieldHighlightedColor},
};

struct TStandardColor {
    const char* Name;
    int Red, Green, Blue;
};
// These 19 entries take positions 0 to 18 in each colour box. Their colour values serve as item
// data, by which SetColor recognises a stored colour as a standard one.
const TStandardColor kStandardColors[] = {
    {"Black", 0, 0, 0},         {"Maroon", 128, 0, 0},     {"Green", 0, 128, 0},      {"Olive", 128, 128, 0},
    {"Navy", 0, 0, 128},        {"Purple", 128, 0, 128},   {"Teal", 0, 128, 128},     {"Gray", 128, 128, 128},
    {"Silver", 192, 192, 192},  {"Red", 255, 0, 0},        {"Lime", 0, 255, 0},       {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},        {"Fuchsia", 255, 0, 255},  {"Aqua", 0, 255, 255},     {"White", 255, 255, 255},
    {"Money Green", 192, 220, 192}, {"Sky Blue", 166, 202, 240}, {"Cream", 255, 251, 240},
};
// This entry is added without item data, and that absence is what marks it: both the handler in
// NewColorBox and StoreControls test for valid data instead of comparing the translated caption.
const char kCustomColor[] = "Custom...";

QIcon ColorIcon(TColor color) {
    QPixmap swatch(16, 16);
    swatch.fill(PreferenceColor(color));
    return QIcon(swatch);
}

// A colour list: the standard colours, the stored value as it is (kept
// unchanged unless another entry is chosen), and "Custom..." for any colour.
QComboBox* NewColorBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const TStandardColor& c : kStandardColors) {
        const TColor color = RGBColor(c.Red, c.Green, c.Blue);
        box->addItem(ColorIcon(color), TranslateText(QString::fromLatin1(c.Name)), int(color));
    }
    box->addItem(TranslateText(QString::fromLatin1(kCustomColor)));
    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the box
    // from the settings never opens the colour dialog.
    QObject::connect(box, &QComboBox::activated, box, [box](int index) {
        if (box->itemData(index).isValid()) return;
        const QColor chosen = QColorDialog::getColor(Qt::white, box);
        if (!chosen.isValid()) {
            box->setCurrentIndex(0);
            return;
        }
        const TColor color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
        // Inserting at the position of "Custom..." pushes that entry down and keeps it last: in a
        // box with only the standard colours the new one takes 19 and "Custom..." moves to 20. The
        // selection moves along with "Custom...", so it has to be set back to the new entry.
        box->insertItem(index, ColorIcon(color), chosen.name(), int(color));
        box->setCurrentIndex(index);
    });
    return box;
}

void SetColor(QComboBox* box, TColor color) {
    // Looks for the exact stored number, not for a similar shade. A value that is not listed gets
    // an entry of its own with that number as data, so OK writes back the same value.
    int index = box->findData(int(color));
    if (index < 0) {
        index = box->count() - 1;  // before "Custom..."
        box->insertItem(index, ColorIcon(color), PreferenceColor(color).name(), int(color));
    }
    box->setCurrentIndex(index);
}

// The font list shows the stored name; a name the system lacks keeps its
// value unless the user chooses another font.
void SetFontName(QFontComboBox* box, const QString& name) {
    box->setCurrentFont(QFont(name));
    // Both properties are needed by FontName: the stored name to give back, and the family the box
    // really settled on to tell whether the user has changed it.
    box->setProperty("StoredName", name);
    box->setProperty("ShownFamily", box->currentFont().family());
}

QString FontName(const QFontComboBox* box) {
    const QString family = box->currentFont().family();
    // If "Foo Sans" is stored but the box shows "Arial" in its place, leaving "Arial" returns "Foo
    // Sans", while choosing "Courier" returns "Courier". Choosing the family that was already
    // shown counts as no change.
    return family == box->property("ShownFamily").toString() ? box->property("StoredName").toString() : family;
}

void MoveFirstSelected(QListWidget* from, QListWidget* to) {
    const QList<QListWidgetItem*> selected = from->selectedItems();
    if (selected.isEmpty()) return;
    QListWidgetItem* first = selected.first();
    // selectedItems promises no row order, so the topmost item is searched for by row.
    for (QListWidgetItem* item : selected)
        if (from->row(item) < from->row(first)) first = item;
    // takeItem removes the item and hands over its ownership, and addItem gives it to the other
    // list at the end. No copy is made and nothing has to be deleted here.
    to->addItem(from->takeItem(from->row(first)));
}

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

} // namespace

// Builds the form in which section lists are kept in the settings: "Work" and "Home" become "Work,
// Home". FillSections takes such a text apart again with SectionNamesOf, so the two must agree on
// the separator.
QString SectionPreferenceText(const QStringList& names) { return names.join(QStringLiteral(", ")); }

TFmOptions::TFmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(Pages);

    const char* const pageNames[][2] = {{"TsGeneral", "General"},           {"TsView", "View"},
                                        {"TsNewContact", "New Contact"},    {"TsImportExport", "Import/Export"},
                                        {"TsStyle", "Style"},               {"TsDatabase", "Database"},
                                        {"TsApplications", "Applications"}, {"TsMapServices", "Map Services"}};
    QList<QWidget*> pages;
    for (const auto& page : pageNames) pages << AddPage(page[0], page[1]);
    // The cast relies on AddPage having given each page a QFormLayout.
    auto form = [&](TPage page) { return static_cast<QFormLayout*>(pages[page]->layout()); };

    for (const TCheckPref& pref : kChecks) {
        auto* box = new QCheckBox(QString::fromUtf8(pref.Caption), pages[pref.Page]);
        box->setObjectName(QString::fromLatin1(pref.Name));
        form(pref.Page)->addRow(box);
    }
    // Built outside the table because its setting is a number and not a bool: 0 stands for the ISO
    // format, 1 for the other.
    ChkDateFormat = new QCheckBox(QStringLiteral("Use ISO date format (yyyy-MM-dd)"), pages[General]);
    ChkDateFormat->setObjectName(QStringLiteral("ChkDateFormat"));
    form(General)->addRow(ChkDateFormat);
    ChkListBySurname = findChild<QCheckBox*>(QStringLiteral("ChkListBySurname"));
    ChkMultiRel = findChild<QCheckBox*>(QStringLiteral("ChkMultiRel"));
    // clicked is used and not toggled, so the hint appears when the user changes the box but not
    // when FillControls sets it.
    connect(ChkListBySurname, &QCheckBox::clicked, this, [] {
        ShowMessageDlg(TranslateText(QStringLiteral(
                           "If you change the way of sorting names, you may refresh initials by either surname or name.")),
                       TMsgDlgType::mtInformation, mbOK);
    });
    for (const TListPref& pref : kLists) {
        auto* box = new QComboBox(pages[pref.Page]);
        box->setObjectName(QString::fromLatin1(pref.Name));
        for (const char* item : pref.Items) {
            box->addItem(QString::fromUtf8(item));
            // Compares addresses, not texts. It works because the emailer row holds the very
            // pointer kOutlookChoice; writing the same text there as a literal could leave the
            // entry enabled.
            if (item == kOutlookChoice)
                if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
                    model->item(box->count() - 1)->setEnabled(false);
        }
        form(pref.Page)->addRow(QString::fromUtf8(pref.Caption), box);
    }
    EdDropdownCount = new QSpinBox(pages[View]);
    EdDropdownCount->setObjectName(QStringLiteral("EdDropdownCount"));
    // The spin box forces values into this range: a stored 50 is shown as 36, and as 36 it is
    // stored on OK if the drop down count is on offer.
    EdDropdownCount->setRange(8, 36);
    form(View)->addRow(QStringLiteral("Field drop down count:"), EdDropdownCount);
    for (const TTextPref& pref : kTexts) {
        auto* edit = new QLineEdit(pages[pref.Page]);
        edit->setObjectName(QString::fromLatin1(pref.Name));
        form(pref.Page)->addRow(QString::fromUtf8(pref.Caption), edit);
    }
    for (const TColorPref& pref : kColors) {
        QComboBox* box = NewColorBox(pages[Style]);
        box->setObjectName(QString::fromLatin1(pref.Name));
        form(Style)->addRow(QString::fromUtf8(pref.Caption), box);
    }
    auto fontBox = [&](const char* name, const char* caption) {
        auto* box = new QFontComboBox(pages[Style]);
        box->setObjectName(QString::fromLatin1(name));
        form(Style)->addRow(QString::fromUtf8(caption), box);
        return box;
    };
    EditFontComboBox = fontBox("EditFontComboBox", "Edit box");
    ListFontComboBox = fontBox("ListFontComboBox", "Contact list");
    CategoryFontComboBox = fontBox("CategoryFontComboBox", "Category");

    AddSectionLists(pages[NewContact], "New Person", LstLeft, LstRight, false);
    AddSectionLists(pages[NewContact], "New Company", LstLeft2, LstRight2, true);
    // The section lists are filled again each time their tab is opened. This signal does not come
    // when the dialog is shown with that tab already in front; showEvent covers that case.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == NewContact) FillSections();
    });

    MySelfLb = new QLabel(QStringLiteral("Myself:"), pages[ImportExport]);
    MySelfLb->setObjectName(QStringLiteral("MySelfLb"));
    LbMySelf = new QLabel(pages[ImportExport]);
    LbMySelf->setObjectName(QStringLiteral("LbMySelf"));
    BnMyself = new QPushButton(QStringLiteral("Undefine Myself"), pages[ImportExport]);
    BnMyself->setObjectName(QStringLiteral("BnMyself"));
    form(ImportExport)->addRow(MySelfLb, LbMySelf);
    form(ImportExport)->addRow(BnMyself);
    connect(BnMyself, &QPushButton::clicked, this, &TFmOptions::UndefineMyself);

    Lbcodepage = new QLabel(pages[Database]);
    Lbcodepage->setObjectName(QStringLiteral("Lbcodepage"));
    LbDbVersion = new QLabel(pages[Database]);
    LbDbVersion->setObjectName(QStringLiteral("LbDbVersion"));
    EdDb = new QLineEdit(pages[Database]);
    EdDb->setObjectName(QStringLiteral("EdDb"));
    EdDb->setReadOnly(true);
    BnSql = new QPushButton(QStringLiteral("Run Scripts"), pages[Database]);
    BnSql->setObjectName(QStringLiteral("BnSql"));
    // The file boxes take the page's width, each below its (long) label.
    form(Database)->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // The text rows of the table are already on this page, so the code page, version and file rows
    // are inserted at 0, 1 and 2 to stand above them.
    form(Database)->insertRow(0, Lbcodepage);
    form(Database)->insertRow(1, LbDbVersion);
    form(Database)->insertRow(2, QStringLiteral("Database File"), EdDb);
    form(Database)->addRow(BnSql);
    connect(BnSql, &QPushButton::clicked, this, &TFmOptions::RunScripts);

    BnClearLog = new QPushButton(QStringLiteral("Clean up change log"), pages[Applications]);
    BnClearLog->setObjectName(QStringLiteral("BnClearLog"));
    form(Applications)->addRow(BnClearLog);
    connect(BnClearLog, &QPushButton::clicked, this, &TFmOptions::ClearChangeLog);

    auto* buttons = new QDialogButtonBox(this);
    BnOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    BnOK->setObjectName(QStringLiteral("BnOK"));
    BnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(WidthShowingAllTabs(*Pages, *layout, 560), 480);
    // Has to follow the building of the controls, since it looks them up to show or hide their
    // rows. It gives the dialog the default offer until a store is set.
    SetPreferenceStore(nullptr);
}

// Replaces the store and the offer together and shows or hides the affected rows at once, so it
// may be called again with another store. A null store brings back the default offer, and Execute
// then saves through DbSettings.
void TFmOptions::SetPreferenceStore(IPreferenceStore* Store) {
    Store_ = Store;
    Offer_ = Store ? Store->OfferedPreferences() : TPreferenceOffer{};
    auto showRow = [](QWidget* control, bool shown) {
        auto* form = static_cast<QFormLayout*>(control->parentWidget()->layout());
        // Hiding the row and not just the control takes its label away too. The parent widget of
        // the control is its page, whose layout is the form.
        form->setRowVisible(control, shown);
    };
    for (const TCheckPref& pref : kChecks)
        showRow(findChild<QCheckBox*>(QString::fromLatin1(pref.Name)), Offered(pref.Offer));
    showRow(EdDropdownCount, Offer_.DropDownCount);
}

TStationSettings& TFmOptions::Settings() const {
    // The one place where missing settings are detected; callers use the reference without a test
    // of their own.
    if (!StationSettings) throw EAppError(QStringLiteral("The settings are not loaded"));
    return *StationSettings;
}

QWidget* TFmOptions::AddPage(const char* objectName, const char* caption) {
    auto* page = new QWidget(Pages);
    page->setObjectName(QString::fromLatin1(objectName));
    // The layout installs itself on the page it is given, and the page then owns it.
    new QFormLayout(page);
    Pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

void TFmOptions::AddSectionLists(QWidget* page, const char* caption, QListWidget*& available, QListWidget*& used,
                                 bool company) {
    // The suffix keeps the object names of the two groups apart: "LstLeft" and "BnRight" for
    // people, "LstLeft2" and "BnRight2" for companies.
    const QString suffix = company ? QStringLiteral("2") : QString();
    auto* group = new QGroupBox(QString::fromUtf8(caption), page);
    auto* row = new QHBoxLayout(group);
    auto list = [&](const char* name, const char* title) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(title), group));
        auto* box = new QListWidget(group);
        box->setObjectName(QString::fromLatin1(name) + suffix);
        column->addWidget(box);
        row->addLayout(column);
        return box;
    };
    available = list("LstLeft", "Available sections");
    auto* arrows = new QVBoxLayout;
    auto* right = new QPushButton(QStringLiteral(">"), group);
    right->setObjectName(QStringLiteral("BnRight") + suffix);
    auto* left = new QPushButton(QStringLiteral("<"), group);
    left->setObjectName(QStringLiteral("BnLeft") + suffix);
    arrows->addStretch();
    arrows->addWidget(right);
    arrows->addWidget(left);
    arrows->addStretch();
    row->addLayout(arrows);
    // Created after the arrows because the row is filled from left to right. As with the first
    // list, the result goes through the reference parameter into the dialog's own member, which
    // MoveSection reads.
    used = list("LstRight", "Used sections");
    connect(right, &QPushButton::clicked, this, [this, company] { MoveSection(company, true); });
    connect(left, &QPushButton::clicked, this, [this, company] { MoveSection(company, false); });
    static_cast<QFormLayout*>(page->layout())->addRow(group);
}

bool TFmOptions::Execute() {
    FillControls();
    if (exec() != QDialog::Accepted) return false;
    // The values must be in the settings before they are saved. A set store takes precedence over
    // DbSettings; with neither, the new values stay in memory only. Cancel returns before both
    // steps.
    StoreControls();
    if (Store_) Store_->SaveSettings();
    else if (DbSettings) DbSettings->SaveSettings();
    return true;
}

void TFmOptions::FillControls() {
    TStationSettings& s = Settings();
    // Boxes of rows that are not on offer are filled as well; StoreControls is where their values
    // are left out.
    for (const TCheckPref& pref : kChecks)
        findChild<QCheckBox*>(QString::fromLatin1(pref.Name))->setChecked(s.*pref.Pref);
    ChkDateFormat->setChecked(s.DateFormat == 0);
    EdDropdownCount->setValue(s.DropDownCount);
    for (const TListPref& pref : kLists) {
        auto* box = findChild<QComboBox*>(QString::fromLatin1(pref.Name));
        // A stored position the list does not have shows no entry and is kept.
        box->setCurrentIndex(s.*pref.Pref >= 0 && s.*pref.Pref < box->count() ? s.*pref.Pref : -1);
    }
    for (const TTextPref& pref : kTexts) findChild<QLineEdit*>(QString::fromLatin1(pref.Name))->setText(s.*pref.Pref);
    for (const TColorPref& pref : kColors) SetColor(findChild<QComboBox*>(QString::fromLatin1(pref.Name)), s.*pref.Pref);
    SetFontName(EditFontComboBox, s.GetFieldValueFontName());
    SetFontName(ListFontComboBox, s.GetContactListFontName());
    SetFontName(CategoryFontComboBox, s.GetCategoryFontName());
    Lbcodepage->setText(TranslateText(QStringLiteral("Code page:")) + u' ' + QString::number(s.AnsiCodePage));
    // This edition keeps no version of its own in the book: the engine's
    // version of the file stands in for it.
    const QString version = !s.DbVersion.isEmpty() ? s.DbVersion : Maintenance_ ? Maintenance_->StructureVersion() : QString();
    LbDbVersion->setText(TranslateText(QStringLiteral("DB Version: ")) + version);
}

// The counterpart of FillControls. The section lists are missing here because MoveSection has
// already written them to the settings.
void TFmOptions::StoreControls() {
    TStationSettings& s = Settings();
    for (const TCheckPref& pref : kChecks)
        if (Offered(pref.Offer)) s.*pref.Pref = findChild<QCheckBox*>(QString::fromLatin1(pref.Name))->isChecked();
    s.DateFormat = ChkDateFormat->isChecked() ? 0 : 1;
    if (Offer_.DropDownCount) s.DropDownCount = EdDropdownCount->value();
    for (const TListPref& pref : kLists) {
        const int index = findChild<QComboBox*>(QString::fromLatin1(pref.Name))->currentIndex();
        // FillControls shows an unknown stored position as -1. Skipping it keeps the old number
        // until the user picks a real entry.
        if (index >= 0) s.*pref.Pref = index;
    }
    for (const TTextPref& pref : kTexts) s.*pref.Pref = findChild<QLineEdit*>(QString::fromLatin1(pref.Name))->text();
    for (const TColorPref& pref : kColors) {
        const QVariant value = findChild<QComboBox*>(QString::fromLatin1(pref.Name))->currentData();
        // "Custom..." has no data, so a box left on it does not touch the stored colour.
        if (value.isValid()) s.*pref.Pref = TColor(value.toInt());
    }
    s.SetFieldValueFontName(FontName(EditFontComboBox));
    s.SetContactListFontName(FontName(ListFontComboBox));
    s.SetCategoryFontName(FontName(CategoryFontComboBox));
}

void TFmOptions::FillSections() {
    TStationSettings& s = Settings();
    // Without a source of section names the left list stays empty, while the sections in use are
    // still shown on the right.
    const QStringList predefined = SectionNames_ ? SectionNames_() : QStringList();
    // With "Work", "Home" and "Other" predefined and "Home" in use, the left list gets "Work" and
    // "Other" and the right one "Home". Used names keep the order of the preference and need not
    // be predefined. Names are compared with regard to case.
    auto fill = [&](QListWidget* available, QListWidget* used, const QString& preference) {
        const QStringList inUse = SectionNamesOf(preference);
        available->clear();
        used->clear();
        for (const QString& name : predefined)
            if (!inUse.contains(name)) available->addItem(name);
        used->addItems(inUse);
    };
    fill(LstLeft, LstRight, s.PersonSections);
    fill(LstLeft2, LstRight2, s.CompanySections);
}

void TFmOptions::MoveSection(bool company, bool toUsed) {
    QListWidget* available = company ? LstLeft2 : LstLeft;
    QListWidget* used = company ? LstRight2 : LstRight;
    // A section moved back goes to the end of the left list. The next FillSections restores the
    // predefined order there and drops names that are not predefined.
    if (toUsed) MoveFirstSelected(available, used);
    else MoveFirstSelected(used, available);
    (company ? Settings().CompanySections : Settings().PersonSections) = SectionPreferenceText(Texts(used));
}

void TFmOptions::ShowMyself() {
    // Ids of contacts start above 0 here; 0, the value UndefineMyself writes, means that nobody is
    // set and hides the label, the name and the button.
    const bool defined = Settings().MyselfId > 0;
    MySelfLb->setVisible(defined);
    LbMySelf->setVisible(defined);
    BnMyself->setVisible(defined);
    LbMySelf->setText(defined && ContactName_ ? ContactName_(Settings().MyselfId) : QString());
}

void TFmOptions::UndefineMyself() {
    Settings().MyselfId = 0;
    ShowMyself();
}

void TFmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Read at each show and not in the constructor, because the contact and the path of the
    // database can change while the dialog object lives on.
    ShowMyself();
    EdDb->setText(Settings().GetDatabasePath());
    if (Pages->currentIndex() == NewContact) FillSections();
}

void TFmOptions::RunScripts() {
    // Only an explicit yes goes on; any other answer leaves before a file is asked for.
    if (ShowMessageDlg(TranslateText(QStringLiteral(
                           "This operation will run a script file to change your address book. Please make sure you "
                           "had made a backup of the address book. Do you want to continue?")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    const QString fileName =
        Prompter().OpenFileName(TranslateText(QStringLiteral("Run Scripts")), QStringLiteral("Update Scripts|*.sql"),
                                Settings().WorkingDir);
    if (fileName.isEmpty() || !Maintenance_) return;
    // Qt keeps override cursors on a stack, so this call needs exactly one restore on each way
    // out. The restore comes before the message box in each branch, so the box does not appear
    // under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EAppError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
        // The whole file is read into memory, decoded as UTF-8 and passed on as one script.
        Maintenance_->RunScript(QString::fromUtf8(file.readAll()));
        QApplication::restoreOverrideCursor();
        ShowMessageDlg(TranslateText(QStringLiteral("Finished")), TMsgDlgType::mtInformation, mbOK);
    } catch (const Exception& e) {
        QApplication::restoreOverrideCursor();
        // The program's own exceptions carry a class name, which is put before the message with
        // "--". In the handler below, the fixed word "Exception" takes its place, as
        // std::exception offers only what().
        ShowMessageDlg(e.ClassName() + QStringLiteral("--") + e.Message(), TMsgDlgType::mtError, mbOK);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowMessageDlg(QStringLiteral("Exception--") + QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOK);
    }
}

void TFmOptions::ClearChangeLog() {
    // As with the scripts, nothing is cleared unless the answer is yes.
    if (ShowMessageDlg(TranslateText(QStringLiteral(
                           "Please do this only after successful synchronizations. Do you want to continue?")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (Maintenance_) Maintenance_->ClearDeletionLogs();
    ShowMessageDlg(TranslateText(QStringLiteral("The change log tables are cleared.")), TMsgDlgType::mtInformation,
                   mbOK);
}

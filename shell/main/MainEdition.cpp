/*
 * Holds the tables that describe the default main window and the functions that adapt a copy of
 * that description. The tables refer to each other by action name alone, so a name has to be
 * spelled the same in the action list, the menus and the window commands. CurrentMainEdition
 * gathers the tables into one constant object; a caller copies it and then changes the copy
 * through the functions below. Strings are held as bare pointers throughout, so text handed to
 * these functions must live as long as the edition, as string literals do.
 */
#include "main/MainEdition.h"

#include <algorithm>
#include <cstring>

namespace {

// Every command of the window; those without a handler below stay disabled.
const std::vector<TMainActionDef> kActions = {
    {"A_SearchContacts", "&Search", "F2", ""},
    {"A_SearchPhone", "Se&arch Phone", "F7", ""},
    {"A_SearchEmail", "Sea&rch Email", "Ctrl+F7", ""},
    {"A_SearchAddress", "Sear&ch Address", "Shift+F7", ""},
    {"A_SearchAnyField", "Searc&h Any Dynamic Field", "", ""},
    {"A_SearchBirthday", "S&earch Birthday", "F8", ""},
    {"A_SubPrintContacts", "P&rint Selected Contacts", "", ""},
    {"A_RpBasic", "&Basic", "", ""},
    {"A_RpBasicWithNotes", "B&asic with Notes", "", ""},
    {"A_SubCustomPrint", "&Custom Print", "", ""},
    {"A_AddRpTemplate", "&Add Custom Template", "", ""},
    {"A_EditRpTemplate", "&Edit Custom Template", "", ""},
    {"A_RpBasicWithTemplate", "&Custom Print with Template", "", ""},
    {"A_ExportToXml", "&Export Contacts to XML...", "", ""},
    {"A_ExportToXmlWithCategories", "Export Co&ntacts to XML with Options...", "", ""},
    {"A_SubExportCSV", "Expor&t to CSV/Excel", "", ""},
    {"A_ExportTemplate", "A&dd Export Template...", "", ""},
    {"A_EditExportTemplate", "Ed&it Export Template...", "", ""},
    {"A_ExportCSV", "&to CSV ...", "", ""},
    {"A_ExportToExcel", "t&o Excel ...", "", ""},
    {"A_ExportToVCard", "Export to &vCard", "", ""},
    {"A_ExportToICS", "Export to &Birthday Reminder", "", ""},
    {"A_CopySelectedInfoToClip", "Cop&y Selected Contacts to Clipboard as Text", "", ""},
    {"A_Tree", "&Modify People Categories...", "", ""},
    {"A_TreeCompany", "M&odify Companies Categories...", "", ""},
    {"A_Import", "&Import...", "", ""},
    {"A_Sync", "Synchronize with SyncML Server...", "", ""},
    {"A_ConvertToCompany", "Con&vert Selected People to Companies", "", ""},
    {"A_ConvertToPeople", "Co&nvert Selected Companies to People", "", ""},
    {"A_BatchProcessing", "B&atch Processing...", "", ""},
    {"A_Backup", "&Backup...", "", "Backup database to a FBBAK file"},
    {"A_Restore", "R&estore...", "", "Restore from a  FBBAK file to replace current address book"},
    {"A_CreateAddressBook", "&Create Address Book...", "", ""},
    {"A_DefineMyself", "Define M&yself", "", ""},
    {"A_Predefined", "&Predefined Sections...", "", ""},
    {"A_PredefinedFields", "P&redefined Fields...", "", ""},
    {"A_PredefinedLabels", "Pre&defined Labels...", "", ""},
    {"A_Options", "Op&tions...", "", ""},
    {"A_TranslationPatch", "App&ly Translation Patch...", "", ""},
    {"A_Nav", "&People List", "F3", ""},
    {"A_CategoryNavPeople", "Pe&ople Categories", "F4", ""},
    {"A_NavCompany", "&Companies List", "Ctrl+F3", ""},
    {"A_CategoryNavCompany", "Comp&anies Categories", "Ctrl+F4", ""},
    {"A_QuickView", "&Quick View", "F10", ""},
    {"A_ImageViewer", "P&hoto Viewer", "Ctrl+F10", ""},
    {"A_SaveLayout", "&Save Layout", "", ""},
    {"A_SaveLayoutAs", "Save Layout &As...", "", ""},
    {"A_DeleteLayout", "&Delete Layout...", "", ""},
    {"A_LoadDemo", "Load Demo Data", "", "Load demo database"},
    {"A_Pellmark", "S&witch to Pellmark", "", ""},
    {"A_Help", "&Contents", "F1", ""},
    {"A_Homepage", "&Homepage", "", ""},
    {"A_Checkupdates", "Ch&eck for Updates ...", "", ""},
    {"A_Donation", "&Make a Donation...", "", ""},
    {"A_About", "&About", "", ""},
    {"A_Show", "Show Velmora", "", ""},
    {"A_Exit", "Exit", "", ""},
    // The action button and its drop-down menus.
    {"A_Email", "Email", "", ""},
    {"A_EmailTo", "To:", "", ""},
    {"A_EmailCC", "CC:", "", ""},
    {"A_EmailBCC", "BCC:", "", ""},
    {"A_AddTo", "To:", "", ""},
    {"A_AddCc", "CC:", "", ""},
    {"A_AddBcc", "BCC:", "", ""},
    {"A_EmailSelected", "Create Email to Selected Contacts", "", ""},
    {"A_EmailToSelected", "TO: (Selected Contacts)", "", ""},
    {"A_EmailCCSelected", "CC: (Selected Contacts)", "", ""},
    {"A_EmailBccSelected", "BCC: (Selected Contacts)", "", ""},
    {"A_CopySelectedToClip", "Copy Selected to Clipboard", "", ""},
    {"A_CopySelectedToClipByComma", "Copy Selected to Clipboard, Separated by Commas", "", ""},
    {"A_EmailAll", "Create Email to All Listed Contacts", "", ""},
    {"A_EmailToAll", "TO: (All Listed)", "", ""},
    {"A_EmailCCAll", "CC: (All Listed)", "", ""},
    {"A_EmailBccAll", "BCC: (All Listed)", "", ""},
    {"A_CopyAllToClip", "Copy All Listed to Clipboard", "", ""},
    {"A_CopyAllToClipByComma", "Copy All Listed to Clipboard, Separated by Commas", "", ""},
    {"A_AddToSelected", "TO: (Selected Contacts)", "", ""},
    {"A_AddCcSelected", "CC: (Selected Contacts)", "", ""},
    {"A_AddBccSelected", "BCC: (Selected Contacts)", "", ""},
    {"A_AddToAll", "TO: (All Listed)", "", ""},
    {"A_AddCcAll", "CC: (All Listed)", "", ""},
    {"A_AddBccAl", "BCC: (All Listed)", "", ""},
    {"A_Phone", "Call (F9)", "", ""},
    {"A_PhonePrefix", "Call after Modifying Number", "", ""},
    {"A_Skype", "Call (F9)", "", ""},
    {"A_SkypeChat", "Chat", "", ""},
    {"A_SkypePrefix", "Call after Modifying Number", "", ""},
    {"A_Web", "Web", "", ""},
    {"A_File", "File", "", ""},
    {"A_Image", "Image", "", ""},
    {"A_FindName", "Find Name", "", ""},
    {"A_FindCName", "Find Company", "", ""},
    // Heads of submenus and commands of another edition; none is in a menu here.
    {"A_SubImport", "Import", "", ""},
    {"A_SubImportCSV", "CSV", "", ""},
    {"A_ViewNoCategory", "List contacts without category", "", ""},
    {"A_ViewNoCategoryCompany", "List company contacts without category", "", ""},
    {"A_AssignRegions", "Assign Regions to Selected Contacts", "", ""},
    {"A_AssignRegionsCurrent", "Assign Regions to Current Contact", "", ""},
    {"A_ViewContactsOfRegions", "List Contacts of Regions", "", ""},
};

// Several actions may share one form class: the phone, email, address and any-field searches all
// name TFmQuickSearch, and both tree commands name TFmTree. The action is therefore the key here,
// and a search by form class can match more than one entry.
const std::vector<TMainWindowCommand> kWindowCommands = {
    {"A_Nav", "TFmNav"},
    {"A_NavCompany", "TFmNavCompany"},
    {"A_CategoryNavPeople", "TFmCategoryNavPeople"},
    {"A_CategoryNavCompany", "TFmCategoryNavCompany"},
    {"A_SearchContacts", "TFmSearchContacts"},
    {"A_SearchPhone", "TFmQuickSearch"},
    {"A_SearchEmail", "TFmQuickSearch"},
    {"A_SearchAddress", "TFmQuickSearch"},
    {"A_SearchAnyField", "TFmQuickSearch"},
    {"A_SearchBirthday", "TFmBirthday"},
    {"A_Tree", "TFmTree"},
    {"A_TreeCompany", "TFmTree"},
    {"A_Predefined", "TFmPredefined"},
    {"A_PredefinedFields", "TFmPredefinedFields"},
    {"A_Options", "TFmOptions"},
    {"A_About", "TFmAbout"},
    {"A_QuickView", "TFmQuickView"},
    {"A_SaveLayout", "TFmLayoutProfile"},
    {"A_SaveLayoutAs", "TFmLayoutProfile"},
    {"A_DeleteLayout", "TFmLayoutProfile"},
    {"A_BatchProcessing", "TFmBatchProcessing"},
    {"A_ImageViewer", "TFmImage"},
    {"A_Import", "TFmImportFacade"},
};
// These need no entry in kWindowCommands, as they do not depend on the factory being able to make
// a particular window.
const std::vector<const char*> kAlwaysEnabled = {"A_Help", "A_Show", "A_Exit"};
// Enabled commands whose execution does nothing.
const std::vector<const char*> kDoNothing = {"A_SubImport",     "A_SubImportCSV",         "A_ViewNoCategory",
                                  "A_ViewNoCategoryCompany", "A_AssignRegions", "A_AssignRegionsCurrent",
                                  "A_ViewContactsOfRegions"};

// The order here is the order of the menu bar. In MiOutput, ">" followed by "A_SubPrintContacts"
// makes that action the head of a submenu, the two RpBasic commands go inside it, and "<" returns
// to the menu itself. Each ">" needs its own "<", or the items after it would land in the submenu.
// MiLayouts is empty because its items are the stored layouts, which are filled in while the
// program runs.
const std::vector<TMainMenuDef> kMenus = {
    {"MiSearches", "&Searches",
     {"A_SearchContacts", "-", "A_SearchPhone", "A_SearchEmail", "A_SearchAddress", "A_SearchAnyField", "-",
      "A_SearchBirthday"}},
    {"MiOutput", "&Output",
     {"-", ">", "A_SubPrintContacts", "A_RpBasic", "A_RpBasicWithNotes", "<", ">", "A_SubCustomPrint",
      "A_AddRpTemplate", "A_EditRpTemplate", "A_RpBasicWithTemplate", "<", "-", "A_ExportToXml",
      "A_ExportToXmlWithCategories", "MiXsltExport", "-", ">", "A_SubExportCSV", "A_ExportTemplate",
      "A_EditExportTemplate", "A_ExportCSV", "A_ExportToExcel", "<", "A_ExportToVCard", "A_ExportToICS", "-",
      "A_CopySelectedInfoToClip"}},
    {"MiTools", "&Tools",
     {"A_Tree", "A_TreeCompany", "-", "A_Import", "A_Sync", "-", "A_ConvertToCompany", "A_ConvertToPeople",
      "A_BatchProcessing", "-", "A_Backup", "A_Restore", "A_CreateAddressBook", "-", "A_DefineMyself",
      "A_Predefined", "A_PredefinedFields", "A_PredefinedLabels", "-", "A_Options", "-", "A_TranslationPatch"}},
    {"MiView", "&View",
     {"A_Nav", "A_CategoryNavPeople", "-", "A_NavCompany", "A_CategoryNavCompany", "-", "A_QuickView",
      "A_ImageViewer"}},
    {"MiLayouts", "&Layouts", {}},
    {"MiHelp", "&Help", {"A_Help", "-", "A_Homepage", "A_Checkupdates", "A_Donation", "-", "A_About"}},
};

// Captions are empty because these menus drop down or pop up and have no title on the menu bar.
// One action may stand in several menus, as A_CopySelectedToClip does in three of them. A_AddBccAl
// is spelled this way in kActions and in both menus that list it; names are matched by exact text,
// so a change has to be made in all three places together.
const std::vector<TMainMenuDef> kPopupMenus = {
    {"PmEmailOutlook", "", {"A_Email", "A_EmailTo", "A_EmailCC", "A_EmailBCC"}},
    {"PmEmailLauncher", "", {"A_AddTo", "A_AddCc", "A_AddBcc"}},
    {"PmEmailOutlookSelected", "",
     {"A_EmailSelected", "A_EmailToSelected", "A_EmailCCSelected", "A_EmailBccSelected", "A_CopySelectedToClip",
      "A_CopySelectedToClipByComma", "-", "A_EmailAll", "A_EmailToAll", "A_EmailCCAll", "A_EmailBccAll",
      "A_CopyAllToClip", "A_CopyAllToClipByComma"}},
    {"PmEmailLauncherSelected", "",
     {"A_AddToSelected", "A_AddCcSelected", "A_AddBccSelected", "A_CopySelectedToClip",
      "A_CopySelectedToClipByComma", "-", "A_AddToAll", "A_AddCcAll", "A_AddBccAl", "A_CopyAllToClip",
      "A_CopyAllToClipByComma"}},
    {"PmEmailSelected", "",
     {"A_EmailSelected", "A_AddToSelected", "A_AddCcSelected", "A_AddBccSelected", "A_CopySelectedToClip",
      "A_CopySelectedToClipByComma", "-", "A_EmailAll", "A_AddToAll", "A_AddCcAll", "A_AddBccAl", "A_CopyAllToClip",
      "A_CopyAllToClipByComma"}},
    {"PmPhone", "", {"A_Phone", "A_PhonePrefix"}},
    {"PmSkype", "", {"A_Skype", "A_SkypeChat", "A_SkypePrefix"}},
    {"PmMap", "", {}},
    {"PmSpare", "", {}},
    {"PmTray", "", {"A_Show", "A_Exit"}},
};

} // namespace

// The reference is to a shared constant object, so an edition that differs starts as a copy.
// Copying duplicates the lists but not the strings, which both editions go on pointing to.
const TMainEdition& CurrentMainEdition() {
    // Built on the first call by copying the tables above. Those tables are set up during static
    // initialisation, so the first call must not come from a static initialiser in another source
    // file, where the order is not fixed. CategoryIds is not named and keeps its default of true,
    // and the empty CustomPrint keeps "RpBasic" with the print limit on.
    static const TMainEdition edition{.Actions = kActions,
                                      .Menus = kMenus,
                                      .PopupMenus = kPopupMenus,
                                      .WindowCommands = kWindowCommands,
                                      .AlwaysEnabled = kAlwaysEnabled,
                                      .DoNothing = kDoNothing,
                                      .Captions = {},
                                      .Unavailable = {},
                                      .CustomPrint = {}};
    return edition;
}

namespace {
// Compares the characters, because == on two const char* would compare addresses, and equal
// literals need not share one. Neither argument may be null.
bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
} // namespace

// Takes the command out of the action list, both sets of menus, the window commands and the
// do-nothing list, so that no menu still names an action that is gone. An unknown name changes
// nothing. Separators stay: without A_Import and A_Sync, MiTools has two "-" in a row. Removing
// only the head of a submenu, such as A_SubPrintContacts, leaves ">" in front of A_RpBasic, which
// then becomes the head, so take care with names that follow ">".
void RemoveMainAction(TMainEdition& Edition, const char* Name) {
    std::erase_if(Edition.Actions, [Name](const TMainActionDef& def) { return Same(def.Name, Name); });
    // The list holds the addresses of the two vectors, so the erasing reaches the edition itself
    // and not copies of its menus.
    for (auto* menus : {&Edition.Menus, &Edition.PopupMenus})
        for (TMainMenuDef& menu : *menus)
            std::erase_if(menu.Items, [Name](const char* item) { return Same(item, Name); });
    std::erase_if(Edition.WindowCommands, [Name](const TMainWindowCommand& c) { return Same(c.Action, Name); });
    std::erase_if(Edition.DoNothing, [Name](const char* item) { return Same(item, Name); });
}

// Keeps the pointer, not a copy of the text. An empty string matches how the table writes a
// command without a shortcut. Nothing checks whether another command already uses the same keys,
// and an unknown name is ignored.
void SetMainShortcut(TMainEdition& Edition, const char* Name, const char* Shortcut) {
    for (TMainActionDef& def : Edition.Actions)
        if (Same(def.Name, Name)) def.Shortcut = Shortcut;
}

// The caption is written in two places: in the action's own entry, and in Captions, which stands
// over the text that the command units give their actions later. With the first alone, such a unit
// could replace the new caption.
void SetMainCaption(TMainEdition& Edition, const char* Name, const char* Caption) {
    for (TMainActionDef& def : Edition.Actions)
        if (Same(def.Name, Name)) def.Caption = Caption;
    // Dropping an earlier entry first keeps at most one per name, so setting a caption twice
    // leaves only the second. The new pair is added even when no action has that name.
    std::erase_if(Edition.Captions, [Name](const auto& c) { return Same(c.first, Name); });
    Edition.Captions.emplace_back(Name, Caption);
}

// Searches the menu bar only, so a drop-down name such as "PmPhone" gives nullptr. The result
// points into Edition.Menus and lets the caller change the items in place; adding or removing
// menus can make it invalid, so it should be used at once and not stored.
TMainMenuDef* FindMainMenu(TMainEdition& Edition, const char* Name) {
    for (TMainMenuDef& menu : Edition.Menus)
        if (Same(menu.Name, Name)) return &menu;
    return nullptr;
}

// The pointer doubles as the yes-or-no answer, so test it against nullptr and not for empty text:
// a command listed with an empty reason still counts as disabled. For the current edition, whose
// Unavailable list is empty, the result is nullptr for every name.
const char* UnavailableReason(const TMainEdition& Edition, const char* Name) {
    // The lower-case name comes from the list entry and the capitalised Name is the parameter; the
    // first entry that matches decides.
    for (const auto& [name, reason] : Edition.Unavailable)
        if (Same(name, Name)) return reason;
    return nullptr;
}

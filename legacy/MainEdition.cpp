#include "MainEdition.h"

#include <string_view>

namespace legacy {

namespace {

TMainEdition MakeLegacyEdition() {
    TMainEdition e = CurrentMainEdition();
    // No synchronisation command and no comma-separated address copies.
    for (const char* name : {"A_Sync", "A_CopySelectedToClipByComma", "A_CopyAllToClipByComma"})
        RemoveMainAction(e, name);
    // The companies list and its categories have keys of their own here.
    SetMainShortcut(e, "A_NavCompany", "F5");
    SetMainShortcut(e, "A_CategoryNavCompany", "F6");
    SetMainCaption(e, "A_CopySelectedToClip", "Copy Addresses to Clipboard");
    SetMainCaption(e, "A_CopyAllToClip", "Copy Addresses to Clipboard");
    SetMainCaption(e, "A_TranslationPatch", "Apply Translation Patch...");
    SetMainCaption(e, "A_SaveLayoutAs", "S&ave Layout as...");

    // The menu bar in this edition's order, the region commands as one
    // group of Tools after the two conversions.
    const auto menu = [&e](const char* name) { return *FindMainMenu(e, name); };
    TMainMenuDef tools = menu("MiTools");
    for (auto it = tools.Items.begin(); it != tools.Items.end(); ++it) {
        if (std::string_view(*it) == "A_ConvertToPeople") {
            tools.Items.insert(it + 1, {"-", "A_AssignRegions", "A_AssignRegionsCurrent", "A_ViewContactsOfRegions", "-"});
            break;
        }
    }
    e.Menus = {menu("MiLayouts"), menu("MiView"), menu("MiSearches"), tools, menu("MiOutput"), menu("MiHelp")};

    // Shown disabled until the window or store each needs is on this edition's data layer.
    e.Unavailable = {
        // The legacy book offers no contact searches yet (the factory answers "offers nothing").
        {"A_SearchContacts", "the legacy book offers no contact searches yet"},
        {"A_SearchPhone", "the legacy book offers no contact searches yet"},
        {"A_SearchEmail", "the legacy book offers no contact searches yet"},
        {"A_SearchAddress", "the legacy book offers no contact searches yet"},
        {"A_SearchAnyField", "the legacy book offers no contact searches yet"},
        {"A_SearchBirthday", "the legacy book offers no birthday search yet"},
        // The working regions (TFmRegions and its commands) are being built.
        {"A_AssignRegions", "no working-regions commands yet"},
        {"A_AssignRegionsCurrent", "no working-regions commands yet"},
        {"A_ViewContactsOfRegions", "no working-regions commands yet"},
        // Printing needs the legacy report queries in the main window's data.
        {"A_RpBasic", "no legacy report store handed to the print commands"},
        {"A_RpBasicWithNotes", "no legacy report store handed to the print commands"},
        {"A_RpBasicWithTemplate", "no legacy report store handed to the print commands"},
        // The exporters of this edition are being built (legacy export).
        {"A_ExportToXml", "no legacy contacts XML source for the export commands yet"},
        {"A_ExportToXmlWithCategories", "no legacy contacts XML source for the export commands yet"},
        {"A_ExportCSV", "no legacy CSV export yet"},
        {"A_ExportToExcel", "no legacy Excel export yet"},
        {"A_ExportToVCard", "no legacy vCard export yet"},
        {"A_ExportToICS", "no legacy birthday-reminder export yet"},
        // The legacy form factory registers no quick view (its style sheets read the current layout).
        {"A_QuickView", "no quick view registered with the legacy form factory yet"},
    };
    return e;
}

} // namespace

const TMainEdition& LegacyMainEdition() {
    static const TMainEdition edition = MakeLegacyEdition();
    return edition;
}

} // namespace legacy

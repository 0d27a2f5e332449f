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

    // The custom print shows the contacts' and sections' notes too, and takes
    // any number of selected contacts.
    e.CustomPrint = {.Report = "RpBasicWithNotes", .Limited = false};
    // Its category files name the categories without their ids.
    e.CategoryIds = false;
    return e;
}

} // namespace

const TMainEdition& LegacyMainEdition() {
    static const TMainEdition edition = MakeLegacyEdition();
    return edition;
}

} // namespace legacy

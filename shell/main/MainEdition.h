#pragma once
// What one edition's main window is made of: its commands (name, caption,
// shortcut, hint), its menu bar in order, the drop-down menus of the action
// button, the commands that open one window of the factory, and the ones
// this edition keeps disabled, each with the reason. TFmMain is built from
// one description; an edition's differences live in its description alone.
//
//   TMainEdition legacy = CurrentMainEdition();
//   RemoveMainAction(legacy, "A_Sync");
//   TFmMain main(seam);   // seam.Edition = &legacy

#include <utility>
#include <vector>

struct TMainActionDef {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    const char* Hint;
};

// A menu: an item is an action name, "-" for a separator, ">" opens a
// submenu on the action named next and "<" closes it; "MiXsltExport" is the
// XSLT export submenu, filled at run time.
struct TMainMenuDef {
    const char* Name;
    const char* Caption;
    std::vector<const char*> Items;
};

// A command that opens one window through the factory: enabled once the
// factory can make that window.
struct TMainWindowCommand {
    const char* Action;
    const char* FormClass;
};

// The custom print with a template: the layout it prints, named as the basic
// print commands name theirs ("RpBasic", "RpBasicWithNotes"), and whether it
// keeps to the print limit (kMaxPrintedContacts) of the basic ones.
struct TMainCustomPrint {
    const char* Report = "RpBasic";
    bool Limited = true;
};

struct TMainEdition {
    std::vector<TMainActionDef> Actions;
    std::vector<TMainMenuDef> Menus;
    std::vector<TMainMenuDef> PopupMenus;
    std::vector<TMainWindowCommand> WindowCommands;
    // Enabled whenever the window has a factory (Help) or always.
    std::vector<const char*> AlwaysEnabled;
    // Enabled commands whose execution does nothing (heads of submenus).
    std::vector<const char*> DoNothing;
    // Captions that stand over the ones the command units give their actions.
    std::vector<std::pair<const char*, const char*>> Captions;
    // Commands this edition shows disabled, with the reason (for the
    // developer: the window or store they need is not there yet).
    std::vector<std::pair<const char*, const char*>> Unavailable;
    TMainCustomPrint CustomPrint;
    // Whether the category files the window writes give each category its
    // ID, as the current edition's do; the legacy edition's carry names only.
    bool CategoryIds = true;
};

// The current edition's main window.
const TMainEdition& CurrentMainEdition();

// Editing an edition made from another.
void RemoveMainAction(TMainEdition& Edition, const char* Name);
void SetMainShortcut(TMainEdition& Edition, const char* Name, const char* Shortcut);
void SetMainCaption(TMainEdition& Edition, const char* Name, const char* Caption);
TMainMenuDef* FindMainMenu(TMainEdition& Edition, const char* Name);
// The reason the edition keeps the command disabled; nullptr when it does not.
const char* UnavailableReason(const TMainEdition& Edition, const char* Name);

#pragma once
// Where a book's per-database preferences are kept, and which of them the
// options dialog of the book's edition offers: both layouts keep the same
// preferences, in their own form (the current one as WindowsOptions XML,
// the legacy one as Key=Value lines), but the dialogs differ in a few.
//
//   dialog.SetPreferenceStore(&store);   // OK saves through store.SaveSettings()

// The preferences the options dialog shows beyond those every edition shows.
struct TPreferenceOffer {
    bool vCardUnicode = true;          // "Unicode Encoding" of the vCard export
    bool MultiRelationships = false;   // "Enable multi-relationship to a contact"
    bool DropDownCount = false;        // "Field drop down count:"
};

class IPreferenceStore {
public:
    virtual ~IPreferenceStore() = default;
    // Writes the settings' preferences into the book.
    virtual void SaveSettings() = 0;
    virtual TPreferenceOffer OfferedPreferences() const = 0;
};

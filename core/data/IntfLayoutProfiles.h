#pragma once
// The named layouts of the main window (which windows are open, where, and
// on which category), each stored as one text under its name.
//
//   if (profiles.SaveLayoutProfile(name, text)) FillLayoutsMenu();   // a new name

#include <QString>
#include <QStringList>

class ILayoutProfiles {
public:
    virtual ~ILayoutProfiles() = default;
    // Empty when there is no layout of that name.
    virtual QString GetLayoutProfile(const QString& Name) = 0;
    virtual QStringList GetLayoutProfileNames() = 0;
    // Stores a layout under its name, replacing the text of one stored
    // before; true when the name is new.
    virtual bool SaveLayoutProfile(const QString& Name, const QString& Profile) = 0;
    virtual void DeleteLayoutProfile(const QString& Name) = 0;
};

#pragma once
// The saved window layouts of a legacy book (LayoutProfiles: ProfileName,
// Profile), as the main window's layout commands use them.
//
//   legacy::TLayoutProfiles layouts(dm);
//   layouts.SaveLayoutProfile("Work", text);   // true: a new name

#include "data/IntfLayoutProfiles.h"

namespace legacy {

class TGDm;

class TLayoutProfiles : public ILayoutProfiles {
public:
    explicit TLayoutProfiles(TGDm& dm) : dm_(dm) {}

    QString GetLayoutProfile(const QString& Name) override;
    QStringList GetLayoutProfileNames() override;
    bool SaveLayoutProfile(const QString& Name, const QString& Profile) override;
    void DeleteLayoutProfile(const QString& Name) override;

private:
    TGDm& dm_;
};

} // namespace legacy

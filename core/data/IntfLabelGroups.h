#pragma once
// The label groups: named lists of field names that the editor's "Paste
// Multi-line with Predefined Labels" offers, kept as one XML text (see
// xml/LabelsXml.h) in a row of their own.
//
//   if (dm.LabelGroups().LabelsProfileExists()) xml = dm.LabelGroups().GetLabelsProfile();

#include <QString>

class ILabelGroups {
public:
    virtual ~ILabelGroups() = default;
    virtual bool LabelsProfileExists() = 0;
    // Empty when the row is missing.
    virtual QString GetLabelsProfile() = 0;
    // Stores the text in its row, adding the row when it is missing.
    virtual void SaveLabelsProfile(const QString& Xml) = 0;
};

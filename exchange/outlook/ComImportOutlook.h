#pragma once
// Outlook contacts as persons and companies. A source (IOutlookSource) offers
// what the importer reads: the version, the contacts folder with every folder
// below it, the items with their properties by Outlook's property names, their
// links and attachments. The importer walks the tree (items before subfolders),
// takes an item with a full name as a person, one with only a company name as
// a company, and skips the rest; a standard-import template says which
// property lands in which field. HandToXmlReader (ComImportX.h) writes it.
//
//   TOutlookToContacts importer(source);            // reads source.Version()
//   importer.SetTemplate(LoadOutlookImportTemplate(workingDir));
//   importer.SetFilesFolder(StationSettings->GetFilesFolder());
//   importer.ImportFromOutlook(true);               // problems in importer.ErrorText
//   const TImportOutcome outcome = HandToXmlReader(importer, *GDm, factory);

#include "import/ComImportX.h"
#include "outlook/OutlookItems.h"

#include <QString>

#include <memory>

class IOutlookSource {
public:
    virtual ~IOutlookSource() = default;
    // The version text, "12.0.6423" and the like.
    virtual QString Version() const = 0;
    // The contacts folder with everything below it; raises when it cannot be read.
    virtual TOutlookFolder ContactsFolder() = 0;
};

// A source that hands out a tree given to it (tests, and sources that read
// everything at once).
class TFixtureOutlookSource : public IOutlookSource {
public:
    TFixtureOutlookSource(QString Version, TOutlookFolder Folder)
        : Version_(std::move(Version)), Folder_(std::move(Folder)) {}
    QString Version() const override { return Version_; }
    TOutlookFolder ContactsFolder() override { return Folder_; }

private:
    QString Version_;
    TOutlookFolder Folder_;
};

// Days from 1899-12-30 as "yyyy-mm-dd" when greater than 0 and less than
// 732000 (3904-02-23); empty otherwise.
QString OutlookDateText(double Days);
// "Female" (1) or "Male" (2), translated; empty for other values.
QString GenderText(int Gender);

// WorkingDir + "templates/ImportOutlook.xml" when it is there, else the
// mapping the program ships with.
std::shared_ptr<TXmlDocument> LoadOutlookImportTemplate(const QString& WorkingDir);

class TOutlookToContacts : public TStandardsToContacts {
public:
    // Reads the version: pictures are read from version 11 on. A version
    // text that does not begin with a number raises EAppError.
    explicit TOutlookToContacts(IOutlookSource& Source);

    // Where contact pictures are written (never replacing a file); empty: none.
    void SetFilesFolder(const QString& Folder) { FilesFolder_ = Folder; }
    bool HasPictures() const { return HasPictures_; }

    // Builds the document; a failure inside one item ends the run with
    // EAppError "class: message while importing contact name".
    void ImportFromOutlook(bool ImportGroups);

    QString ExchangeDomain;

private:
    void ImportFolder(const TOutlookFolder& Folder);
    bool ConvertContactItem(const TOutlookItem& Item);
    void MapStandardField(const TOutlookItem& Item, const QString& SectionName, quint8 StandardField,
                          const QString& FieldName);
    // The Internet address for an Exchange one; the stored address (and a
    // line in ErrorText) when it cannot be built.
    QString ExchangeToSmtpAddress(const QString& Address);
    void SavePictures(const TOutlookItem& Item, const QString& SectionName, const QString& FieldName);

    IOutlookSource& Source_;
    QString FilesFolder_;
    bool ImportGroups_ = false;
    bool HasPictures_ = false;
    bool IsCompanyContact_ = false;
};

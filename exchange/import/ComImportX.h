#pragma once
// What every importer shares: it builds a contacts XML document in memory
// (one Contact element per source record, sections and fields under it) and
// hands that document to TXmlToContacts, which alone writes the database.
// Template-driven importers read a standard-import template (root
// VelmoraStandardImport) that maps their source's standard properties onto
// sections and fields. The document can be inspected or saved before it is
// handed on, so each importer is tested on what it builds.
//
//   TStandardsToContacts importer;  importer.SetTemplate(templateDoc);  importer.LoadTemplate();
//   importer.StartContacts();
//   importer.AddContact(name, false);  importer.AddField("Home", "Email", value);
//   TXmlImportResult result = HandToXmlReader(importer, sink, factory);   // sink: the edition's IContactSink

#include "data/NameSplit.h"
#include "import/CodePage.h"
#include "import/ReaderSupport.h"
#include "xml/ContactXmlBase.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ICoreFormFactory;
class IContactSink;

class TXToContacts : public TContactXMLBase {
public:
    // The problems of one run, gathered for the caller to show.
    QString ErrorText;
    // The Sections element of the contact built last.
    TXmlNode CurrentSections;
    // What the importer says of its run in the reader's summary: its own
    // counts after the reader's ("1 card refused;") and its notes after the
    // reader's, each a sentence.
    QString SummaryCounts;
    QStringList SummaryNotes;

    // Adds Contacts under the root when there is none yet and empties it, so
    // that a run starts from an empty list.
    void StartContacts();
    // Appends a Contact (Name, IsCompany) to Contacts; the caller adds the
    // name parts and notes, then calls BeginSections.
    TXmlNode AddContact(const QString& Name, bool IsCompany);
    // Appends Sections to the contact and makes it CurrentSections.
    void BeginSections(TXmlNode Contact);

    // One Field (Name, Value) in the named section of the current contact; the
    // section is made at its first non-empty value. An empty value adds nothing.
    void AddField(const QString& SectionName, const QString& FieldName, const QString& Value);
    // The text as the named section's notes; a second call for the section
    // adds its text to the same Notes element after CR LF. Empty notes add nothing.
    void AddSectionNotes(const QString& SectionName, const QString& Notes);
    // The section of that name (case matters) under CurrentSections, or null.
    TXmlNode FindSection(const QString& SectionName) const;

private:
    TXmlNode SectionFor(const QString& SectionName);
};

// The mapping of a standard-import template: sections in template order,
// each with its fields (field name, index of a standard property name).
struct TFieldNameAndEnum {
    QString FieldName;
    quint8 StandardField = 0;
};
struct TSectionOfFieldAndEnum {
    QString SectionName;
    QList<TFieldNameAndEnum> Fields;
};
using TSectionsOfFieldAndEnum = QList<TSectionOfFieldAndEnum>;

// Appends the template's sections and fields to Mapping. A root other than
// VelmoraStandardImport raises EAppError; a template without Sections leaves
// Mapping as it is; a field whose Value names no standard property is left
// out. A failure inside the sections raises EAppError naming the section,
// field and value last read (what was appended before it stays).
void ReadStandardImportTemplate(const TXmlDocument& Template, TSectionsOfFieldAndEnum& Mapping);

class TStandardsToContacts : public TXToContacts {
public:
    void SetTemplate(std::shared_ptr<TXmlDocument> Template) { Template_ = std::move(Template); }
    const std::shared_ptr<TXmlDocument>& Template() const { return Template_; }
    // The template the program ships, which places a standard property that
    // the template (SetTemplate) has no field for (WithShippedFields).
    void SetShippedTemplate(std::shared_ptr<TXmlDocument> Template) { ShippedTemplate_ = std::move(Template); }
    // Reads the template into Mapping; every failure raises.
    bool LoadTemplate();
    // Mapping, then the shipped template's fields of the standard properties
    // Mapping has none for, in the shipped template's sections: the template
    // of a working directory made by an older version, or one the user
    // edited, lacks what is read since. Mapping alone without a shipped
    // template. Placed, when given, gets the standard properties either places.
    TSectionsOfFieldAndEnum WithShippedFields(QSet<quint8>* Placed = nullptr) const;

    TSectionsOfFieldAndEnum Mapping;

private:
    std::shared_ptr<TXmlDocument> Template_;
    std::shared_ptr<TXmlDocument> ShippedTemplate_;
};

// ---- Records that a book could not take as they stand

// The sizes of the book's texts, in characters: the name and its parts as
// data/NameSplit.h gives them (kFullNameChars, kNamePartChars, also the
// title's), and these.
inline constexpr qsizetype kSectionNameChars = 100;
inline constexpr qsizetype kFieldNameChars = 100;
inline constexpr qsizetype kFieldValueChars = 700;
inline constexpr qsizetype kCategoryNameChars = 100;  // one level of a category path

// The text with its line ends (CR LF, LF, CR, and CR CR LF as one) as the
// book keeps them: CR LF.
QString WithCrLfLineEnds(QString Text);

// A date that a source keeps in three parts (a year, a month and a day, as
// mail programs write a birthday) as the date fields keep it: yyyy-MM-dd, or
// MM-dd when the year is empty (29 February stands without a year). Empty
// when all three are empty; nullopt when they make no date.
std::optional<QString> DateFromParts(const QString& Year, const QString& Month, const QString& Day);
// "<place>: the date of the field "Birthday" (year "1980", month "13", day
// "9") could not be read; "
QString UnreadDatePartsNote(const QString& Place, const QString& FieldName, const QString& Year, const QString& Month,
                            const QString& Day);
// A day without a year as a date field keeps it ("MM-dd") from the forms
// cards and web mail write it in: --MMdd, --MM-dd; nullopt for other text.
std::optional<QString> YearlessDate(const QString& Text);

// TFallbackName, NameFromOtherData, NameFromFields, NamedAfterNote: xml/FallbackName.h.

// Makes the Contact element fit the book, so that it is stored whole rather
// than refused: the name (250 characters), the name parts and the title (100),
// section and field names (100), field values (700) and each level of a
// category (100) are cut at a whole character, each cut noted in ErrorText as
// "<place>: the given name was cut to 100 characters; "; a field that repeats
// the value of an earlier field of the same name in its section (the book
// keeps one) is left out, unless KeepRepeats leaves it to the reader, which
// merges it and says how many it merged.
void FitContactToBook(TXmlNode Contact, const QString& Place, QString& ErrorText, bool KeepRepeats = false);

// What the reader added from an importer's document.
struct TImportOutcome {
    int Added = 0;
    QStringList PeopleIds;         // added or updated, as the reader lists them
    QStringList CompanyIds;
    QList<qint64> AddedIds;        // only the contacts this import created
    // Per Contact element of the document, the id it was committed as
    // (added or updated); 0 for one skipped, failed or not reached.
    QList<qint64> ElementIds;
    bool Cancelled = false;        // the user stopped the import in its progress window
    QString ReaderErrors;
    QString ImporterErrors;        // the importer's ErrorText, for the caller to show
};

// Hands the importer's document to TXmlToContacts (same-name questions and
// summary through the factory) and reports what was written. Sources: the
// files the document was read from; while the import runs, the working
// directory holds the record of how far it came (ImportRecord.h), which
// names the first of them, for the next start to tell should the import be
// cut off. Without them no record is kept.
TImportOutcome HandToXmlReader(const TXToContacts& Importer, IContactSink& Sink, ICoreFormFactory* FormFactory,
                               const QStringList& Sources = {});

// Takes back exactly the contacts an import created (with deletion-log rows
// when the change log is on); the ids that could not be deleted are returned.
QList<qint64> UndoImportedContacts(IContactSink& Sink, const QList<qint64>& AddedIds);

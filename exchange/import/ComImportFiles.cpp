/*
 * Holds the steps that file importers share: finding templates, reading the file, passing finished
 * contacts to the sink, recording problems and checking pictures. FromSettings builds the context
 * that the template lookups and HandOnContacts take. HandOnContacts adds to the result it is
 * given, so one result can gather several files. The helpers for contacts change the importer's
 * XML tree in place, and so must run before that tree is handed on.
 */
#include "import/ComImportFiles.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "data/CategoryStore.h"
#include "settings/GlobalVar.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

TFileImportContext TFileImportContext::FromSettings(IContactSink& Sink, ICoreFormFactory* FormFactory) {
    TFileImportContext context;
    // The context keeps a pointer, so the sink must outlive it.
    context.Sink = &Sink;
    context.FormFactory = FormFactory;
    if (StationSettings) {
        // The folder name is appended without a separator, so WorkingDir has to end with one; the
        // same holds for ProgramDir below.
        context.TemplatesDir = StationSettings->WorkingDir + QStringLiteral("templates");
        context.AnsiCodePage = StationSettings->AnsiCodePage;
        if (!StationSettings->ProgramDir.isEmpty())
            context.ShippedTemplatesDir = StationSettings->ProgramDir + QStringLiteral("Dataset/templates");
    }
    return context;
}

// Tries the exact name, then any file whose name differs only in case, which matters on
// case-sensitive file systems. Without a match it still returns the exact path, so the result does
// not prove that the file exists.
QString TFileImportContext::TemplatePath(const QString& Name) const {
    const QDir dir(TemplatesDir);
    const QString exact = dir.filePath(Name);
    if (QFileInfo::exists(exact)) return exact;
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(Name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return exact;
}

// Unlike TemplatePath, returns an empty string when there is no such file, and does not try other
// spellings.
QString TFileImportContext::ShippedTemplatePath(const QString& Name) const {
    if (ShippedTemplatesDir.isEmpty()) return {};
    const QString path = QDir(ShippedTemplatesDir).filePath(Name);
    return QFileInfo(path).isFile() ? path : QString();
}

// An empty file gives an empty array; only a failure to open raises.
QByteArray ReadImportFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open the file %1: %2").arg(QuotedValue(FileName), file.errorString()));
    return file.readAll();
}

std::shared_ptr<TXmlDocument> LoadImportTemplate(const TFileImportContext& Context, const QString& Name) {
    return std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(Context.TemplatePath(Name)));
}

QString ImportFileLabel(const QString& FileName) { return QFileInfo(FileName).fileName(); }

void HandOnContacts(const TXToContacts& Importer, const TFileImportContext& Context, TFileImportResult& Result) {
    if (Importer.ContactsNode.IsNull()) return;
    const int contacts = int(Importer.ContactsNode.Children(QStringLiteral("Contact")).size());
    if (contacts == 0 || !Context.Sink) return;
    // Counted before the hand-over, so this is the number of contacts found, not of those added.
    Result.Contacts += contacts;
    const TImportOutcome outcome = HandToXmlReader(Importer, *Context.Sink, Context.FormFactory, Context.SourceFiles);
    Result.Outcome.Added += outcome.Added;
    Result.Outcome.PeopleIds << outcome.PeopleIds;
    Result.Outcome.CompanyIds << outcome.CompanyIds;
    Result.Outcome.AddedIds << outcome.AddedIds;
    Result.Outcome.ElementIds << outcome.ElementIds;
    // Once set, the flag stays set when later contacts are handed on to the same result.
    Result.Outcome.Cancelled = Result.Outcome.Cancelled || outcome.Cancelled;
    Result.Outcome.ReaderErrors += outcome.ReaderErrors;
}

void NoteReadProblems(QString& ErrorText, const QString& Label, const QList<TReadProblem>& Problems) {
    for (const TReadProblem& problem : Problems) ErrorText += Label + QStringLiteral(": ") + problem.Text() + QStringLiteral("; ");
}

// CurrentSections lies inside the contact being built, so removing its parent drops the whole
// unfinished contact. Clearing the node afterwards makes a second call do nothing.
void DropContactInProgress(TXToContacts& Importer) {
    if (!Importer.CurrentSections.IsNull() && !Importer.CurrentSections.Parent().IsNull())
        Importer.CurrentSections.Parent().Remove();
    Importer.CurrentSections = TXmlNode();
}

void AddListCategory(TXmlNode Contact, const QString& ListName) {
    // The name is cut before the comparison below, so two long list names with the same beginning
    // end up as one category.
    const QString path = TCategoryStore::PathName(ListName.left(kCategoryNameChars));
    TXmlNode categories = Contact.FirstChild(QStringLiteral("Categories"));
    if (categories.IsNull()) {
        // Categories stand before Sections in a contact.
        TXmlNode sections = Contact.FirstChild(QStringLiteral("Sections"));
        // The new element lands at the end, behind Sections; appending Sections again then moves
        // it to the last place.
        categories = Contact.AppendElement(QStringLiteral("Categories"));
        if (!sections.IsNull()) Contact.AppendChild(sections);
    }
    for (const TXmlNode& category : categories.Children(QStringLiteral("Category")))
        if (category.Attribute(QStringLiteral("Name")) == path) return;
    categories.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), path);
}

// Checks the end mark of known formats first and then decodes the picture in full. Data that no
// reader recognises and that has no JPEG, PNG or BMP signature passes, as does empty input.
bool PictureDecodesWhole(const QByteArray& Bytes) {
    // The end of each format, past which nothing of the picture remains:
    // readers show a cut JPEG or BMP without a word, and the rest is lost.
    QByteArrayView end(Bytes);
    while (!end.isEmpty() && (end.back() == '\0' || end.back() == '\r' || end.back() == '\n')) end.chop(1);
    if (Bytes.startsWith("\xFF\xD8")) {
        while (end.size() > 2 && end.back() == '\xFF') end.chop(1);
        if (!end.endsWith("\xFF\xD9")) return false;
    } else if (Bytes.startsWith("\x89PNG")) {
        // The name IEND is followed by a checksum, so it is looked for in the last 64 bytes and
        // not at the very end. The minimum keeps last() within shorter data.
        if (!end.last(std::min<qsizetype>(end.size(), 64)).contains("IEND")) return false;
    } else if (Bytes.startsWith("GIF8")) {
        if (!end.endsWith(';')) return false;
    } else if (Bytes.startsWith("BM") && Bytes.size() >= 6) {
        // The header stores the file size low byte first: 36 84 03 00 is 230454. It is compared
        // with the untrimmed size, because pixel data may rightly end in zeros, and extra bytes
        // behind the picture are accepted.
        const auto size = quint32(uchar(Bytes[2])) | quint32(uchar(Bytes[3])) << 8 | quint32(uchar(Bytes[4])) << 16 |
                          quint32(uchar(Bytes[5])) << 24;
        if (size > quint32(Bytes.size())) return false;
    }
    QByteArray copy = Bytes;
    // QBuffer takes a pointer to a non-const array, hence the copy, which shares its data with
    // Bytes.
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return !Bytes.startsWith("\xFF\xD8") && !Bytes.startsWith("\x89PNG") && !Bytes.startsWith("BM");
    return !reader.read().isNull();
}

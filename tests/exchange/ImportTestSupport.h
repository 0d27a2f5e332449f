#pragma once
// What the tests of the file importers share: the shipped templates, a
// template that maps standard properties onto fields named after them, the
// contacts a converter built as short texts, and golden documents.

#include "import/ComImportFiles.h"
#include "data/DmG.h"
#include "ReaderTestSupport.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include "settings/FieldVocabulary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline const QString kShippedTemplates = QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates");
inline const QString kImportData = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/import/");

// One section "S" whose fields are named after the standard properties given.
inline std::shared_ptr<TXmlDocument> PropertyTemplate(const QStringList& properties) {
    QString fields;
    for (const QString& p : properties) fields += QStringLiteral("<Field Name='%1' Value='%1'/>").arg(p);
    return std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<VelmoraStandardImport><Sections><Section Name='S'><Fields>" + fields + "</Fields></Section></Sections></VelmoraStandardImport>"));
}

// "Name|IsCompany|GivenName|Surname|MidName|Title" of a Contact element.
inline QString HeadOf(const TXmlNode& c) {
    return QStringList{c.Attribute("Name"), c.Attribute("IsCompany"), c.Attribute("GivenName"), c.Attribute("Surname"),
                       c.Attribute("MidName"), c.Attribute("Title")}
        .join(u'|');
}

// "Section/Field=Value" of a Contact element, in document order; line ends shown as \n.
inline QStringList FieldsOfContact(const TXmlNode& c) {
    QStringList out;
    for (const TXmlNode& s : c.FirstChild("Sections").Children("Section"))
        for (const TXmlNode& f : s.FirstChild("Fields").Children("Field"))
            out << QString(s.Attribute("Name") + u'/' + f.Attribute("Name") + u'=' + f.Attribute("Value")).replace("\r\n", "\\n");
    return out;
}

// One vCard of the version with the lines (each ending in CRLF) between its markers.
inline QByteArray Card(const QByteArray& version, const QByteArray& lines) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

inline QString NotesOfContact(const TXmlNode& c) { return c.FirstChild("Notes").Text(); }

inline QList<TXmlNode> ContactElements(const TXToContacts& importer) {
    return importer.ContactsNode.IsNull() ? QList<TXmlNode>() : importer.ContactsNode.Children("Contact");
}

// A context that writes into the test's database through the shipped templates.
inline TFileImportContext BookContext(TGDm* dm, quint32 codePage = 1252) {
    TFileImportContext context;
    context.Sink = dm ? &dm->ContactSink() : nullptr;
    context.TemplatesDir = kShippedTemplates;
    context.AnsiCodePage = codePage;
    return context;
}

// Fuzzes an importer's conversion: no run may crash or leave a nameless
// contact (unless the importer hands nameless contacts on for the reader to
// name: then each must hold something).
inline void FuzzImporter(const QString& folder, const QString& suffix, quint32 seed, TXToContacts& importer,
                         bool NamelessHandedOn, const std::function<void(const QByteArray&)>& convert) {
    FuzzReader(ReadSamples(folder, suffix), 1500, seed, [&](const QByteArray& bytes) {
        importer.ErrorText.clear();
        convert(bytes);
        for (const TXmlNode& c : ContactElements(importer)) {
            if (!NamelessHandedOn) {
                EXPECT_FALSE(c.Attribute("Name").trimmed().isEmpty());
            } else if (c.Attribute("Name").trimmed().isEmpty()) {
                EXPECT_TRUE(!c.FirstChild("Notes").IsNull() || !FieldsOfContact(c).isEmpty() ||
                            !c.FirstChild("Categories").IsNull() || !c.Attribute("Surname").isEmpty() ||
                            !c.Attribute("GivenName").isEmpty() || !c.Attribute("MidName").isEmpty() ||
                            !c.Attribute("Title").isEmpty());
            }
        }
    });
}
inline void FuzzImporter(const QString& folder, const QString& suffix, quint32 seed, TXToContacts& importer,
                         const std::function<void(const QByteArray&)>& convert) {
    FuzzImporter(folder, suffix, seed, importer, false, convert);
}

// The folder of other programs' files the sweeps read: VELMORA_CORPUS, else
// the copy under tests/data.
inline QString CorpusDir() {
    const QString dir = qEnvironmentVariable("VELMORA_CORPUS");
    return dir.isEmpty() ? TestDataPath(QStringLiteral("corpus")) : dir;
}

// A new book as the program makes one: the shipped database with its
// predefined sections, fields and labels, and a files folder of its own.
struct TShippedBook {
    TShippedBook() {
        const QString path = dir.filePath(QStringLiteral("book.fdb"));
        QFile::copy(QStringLiteral(VELMORA_DATASET_DIR "/data/default.fdb"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QDir(dir.path()).mkdir(QStringLiteral("Files"));
        dm.SetDatabase(path);
        dm.OpenConnection();
    }
    ~TShippedBook() {
        if (dm.Connected()) dm.Disconnect();
    }
    QString Files() const { return dir.filePath(QStringLiteral("Files")); }

    QTemporaryDir dir;
    TGDm dm;
};

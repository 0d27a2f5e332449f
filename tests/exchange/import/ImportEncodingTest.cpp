// How the importers read the bytes of a file: UTF-8 text as UTF-8, any other
// in the code page (windows-1252 where the system's own is UTF-8), UTF-16
// behind its byte order mark as UTF-16. The 8-bit files of the other readers,
// written the way their programs write them, go into a book under both a
// UTF-8 and a Western code page and are read back.
#include "import/CodePage.h"

#include "eudora/ComImportEudora.h"
#include "ldif/ComImportLDIF.h"
#include "outlook/ComImportContactFile.h"

#include "ImportTestSupport.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QTemporaryDir>

namespace {

TEST(ImportEncoding, TheRuleEveryReaderKeeps) {
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 declared;
        quint32 page;        // ImportCodePage
        const char* text;    // DecodeImportText with the fallback of the declared page
    };
    const Case cases[] = {
        {"ASCII", "Ann", 1252, kUtf8CodePage, "Ann"},
        {"UTF-8 under a Western page", "Jos\xC3\xA9", 1252, kUtf8CodePage, "José"},
        {"Western bytes under a UTF-8 system", "fran\xE7ois", kUtf8CodePage, 1252, "françois"},
        {"Western bytes without a page", "fran\xE7ois", 0, 1252, "françois"},
        {"Cyrillic page", "\xC8\xE2\xE0\xED", 1251, 1251, "Иван"},
        {"an overlong form is no UTF-8", "\xC0\xAF", 1252, 1252, "À¯"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportCodePage(QByteArrayView(c.bytes), c.declared), c.page);
        const TCodePageDecoder fallback(LegacyCodePage(c.declared));
        EXPECT_EQ(DecodeImportText(c.bytes, fallback), QString::fromUtf8(c.text));
    }
    bool utf16 = false;
    EXPECT_EQ(Utf16AsUtf8(QByteArray("\xFF\xFEZ\0\xEB\0", 6), &utf16), "\xEF\xBB\xBFZ\xC3\xAB");
    EXPECT_TRUE(utf16);
    EXPECT_EQ(Utf16AsUtf8(QByteArray("\xFE\xFF\0Z\0\xEB", 6)), "\xEF\xBB\xBFZ\xC3\xAB");
    EXPECT_EQ(Utf16AsUtf8("plain", &utf16), "plain");
    EXPECT_FALSE(utf16);
}

class EightBitFiles : public DatabaseTest {
protected:
    // "FullName|GivenName|Surname" of every person, sorted.
    QStringList People() {
        QStringList out;
        for (auto q = gdm->OpenQuery("select FullName, GivenName, Surname from People order by FullName", {}); !q->Eof();
             q->Next())
            out << q->Fields(0).AsString() + '|' + q->Fields(1).AsString() + '|' + q->Fields(2).AsString();
        return out;
    }
    QStringList ValuesOf(const char* field) {
        QStringList out;
        for (auto q = gdm->OpenQuery("select FieldValue from SectionFields where FieldName=? order by FieldValue",
                                     {QString::fromLatin1(field)});
             !q->Eof(); q->Next())
            out << q->Fields(0).AsString();
        return out;
    }
    QString NotesOf(const QString& name) {
        auto q = gdm->OpenQuery("select Notes from People where FullName=?", {name});
        return q->Eof() ? QStringLiteral("<none>") : q->Fields(0).AsString();
    }
};

// An Eudora book of a Windows Eudora: Windows-1252, CR LF, 0x03 for a line
// break inside a tag.
TEST_F(EightBitFiles, AnEudoraBookInWindows1252) {
    for (const quint32 page : {kUtf8CodePage, 1252u}) {
        SCOPED_TRACE(page);
        TearDown();
        SetUp();
        const TFileImportResult result =
            ImportEudoraFiles({TestDataPath("encodings/nndbase-cp1252.txt")}, BookContext(gdm.get(), page));
        EXPECT_EQ(result.ErrorText, "");
        EXPECT_EQ(People(), (QStringList{QString::fromUtf8("Jürgen Straß|Jürgen|Straß"),
                                         QString::fromUtf8("françois|François|Lefèvre")}));
        EXPECT_EQ(NotesOf(QString::fromUtf8("françois")), QString::fromUtf8("Préfère le téléphone\r\n"));
        EXPECT_TRUE(ValuesOf("Street").contains(QString::fromUtf8("12 rue de l'Église; Bâtiment C")))
            << ValuesOf("Street").join(" / ").toStdString();
        EXPECT_EQ(ValuesOf("City"), QStringList{QString::fromUtf8("Québec")});
    }
}

// An LDIF file whose plain values are in Windows-1252 (older mail programs
// did not base64 them); a base64 value in the same file stays UTF-8.
TEST_F(EightBitFiles, AnLdifFileWithoutBase64InWindows1252) {
    for (const quint32 page : {kUtf8CodePage, 1252u}) {
        SCOPED_TRACE(page);
        TearDown();
        SetUp();
        const TFileImportResult result = ImportLdifFile(TestDataPath("encodings/addressbook-cp1252.ldif"), QString(),
                                                        BookContext(gdm.get(), page));
        EXPECT_EQ(result.ErrorText, "addressbook-cp1252.ldif: line 1: the values that are not UTF-8, from this "
                                    "line on, were read as Windows-1252; ");
        EXPECT_EQ(People(), (QStringList{QString::fromUtf8("Renée Dupré|Renée|Dupré"),
                                         QString::fromUtf8("Sven Kröger|Sven|Kröger")}));
        EXPECT_EQ(NotesOf(QString::fromUtf8("Renée Dupré")), QString::fromUtf8("Café le matin"));
        EXPECT_EQ(ValuesOf("City"), QStringList{QString::fromUtf8("Montréal")});
    }
}

// A Windows contact file without an encoding in its declaration, whose
// bytes are Windows-1252: read in the code page, and said so.
TEST_F(EightBitFiles, AWindowsContactFileInWindows1252) {
    QTemporaryDir files;
    TStationSettings settings;
    settings.FilesFolder = files.path();
    StationSettings = &settings;
    for (const quint32 page : {kUtf8CodePage, 1252u}) {
        SCOPED_TRACE(page);
        TearDown();
        SetUp();
        const TFileImportResult result = ImportContactFiles(
            {kImportData + "contact/cp1252-no-declaration.contact", kImportData + "contact/ann-lee.contact"},
            BookContext(gdm.get(), page));
        EXPECT_EQ(result.FilesRead, 2);
        EXPECT_EQ(result.ErrorText,
                  "cp1252-no-declaration.contact: the file is not UTF-8 text; it was read as Windows-1252; ");
        EXPECT_EQ(People(), (QStringList{QString::fromUtf8("Ana María Peña|Ana|Peña"), "Ann Lee|Ann|Lee"}));
        EXPECT_EQ(NotesOf(QString::fromUtf8("Ana María Peña")), QString::fromUtf8("Señora de la casa «azul»"));
    }
    StationSettings = nullptr;
}

}  // namespace

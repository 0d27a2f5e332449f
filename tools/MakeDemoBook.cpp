// Build tool: makes the demo address book. Copies the empty address book and
// reads the demo contacts XML into it through the program's own XML reader,
// with no windows; any question or shortfall fails the build. Built twice:
// as velmora_makedemo over the current edition's data module, and with
// VELMORA_LEGACY_BOOK as velmora_makedemo_legacy over the legacy edition's,
// whose contact sink writes the legacy layout.
#include "base/Exceptions.h"
#include "base/Prompter.h"
#include "base/XmlDom.h"
#include "xml/ImportXml.h"

#ifdef VELMORA_LEGACY_BOOK
#include "DmG.h"
using TBookDm = legacy::TGDm;
const char* const kTool = "velmora_makedemo_legacy";
#else
#include "data/DmG.h"
using TBookDm = TGDm;
const char* const kTool = "velmora_makedemo";
#endif

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

// Messages go to the build log; a question means the file does not import cleanly.
class TBuildPrompter final : public IPrompter {
public:
    bool Asked = false;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int) override {
        std::printf("%s: %s\n", kTool, qPrintable(text));
        if (type == TMsgDlgType::mtConfirmation || (buttons & (mbYes | mbNo | mbCancel))) Asked = true;
        return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return Asked = true, false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(const QString&, const QString&) override { return {}; }
};

int ContactsInFile(const QString& fileName) {
    const TXmlDocument document = TXmlDocument::ParseFile(fileName);
    return int(document.DocumentElement().FirstChild(QStringLiteral("Contacts")).Children(QStringLiteral("Contact")).size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s EMPTY.fdb CONTACTS.xml OUT.fdb\n", kTool);
        return 2;
    }
    const QString empty = QString::fromLocal8Bit(argv[1]);
    const QString xml = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    QFile::remove(out);
    if (!QFile::copy(empty, out) || !QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "%s: can not copy %s to %s\n", kTool, argv[1], argv[3]);
        return 1;
    }
    TBuildPrompter prompter;
    SetPrompter(&prompter);
    int result = 0;
    try {
        const int expected = ContactsInFile(xml);
        TBookDm dm;
        dm.SetDatabase(out);
        if (!dm.Connect()) throw EAppError(QStringLiteral("can not open ") + out);
        // As the program has them when the user imports.
        dm.LoadCachedLists();
        TXmlImportResult imported;
        const bool ok = ImportXmlFile(xml, dm.ContactSink(), nullptr, imported);
        dm.Disconnect();
        if (!ok || prompter.Asked || imported.Added != expected) {
            std::fprintf(stderr, "%s: %d of %d contacts imported\n", kTool, imported.Added, expected);
            result = 1;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", kTool, qPrintable(ExceptionReport(e)));
        result = 1;
    }
    SetPrompter(nullptr);
    if (result != 0) QFile::remove(out);
    return result;
}

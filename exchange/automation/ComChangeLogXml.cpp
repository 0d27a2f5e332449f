/*
 * Builds a change log as an XML tree and turns such a document back into plain records. The
 * writing side is a cursor over the tree: InitDocument creates Changes, an Open call picks the
 * list, AddContact appends an entry to it and AddField fills the latest entry. Deleted contacts go
 * through their own handle, so they do not disturb the current list. New has to be opened before
 * Update, because OpenNewList keeps a list that is already current.
 */
#include "automation/ComChangeLogXml.h"

#include "export/ExportFiles.h"
#include "base/MessageText.h"

#include <algorithm>

namespace {

// Without a colon lastIndexOf gives -1, so mid(0) returns the whole name; "x:New" gives "New".
QString LocalName(const TXmlNode& node) {
    const QString name = node.Name();
    return name.mid(name.lastIndexOf(u':') + 1);
}

EAppError OutOfOrder(const char* what) {
    return EAppError(QStringLiteral("The change log has no %1 to add to.").arg(QLatin1String(what)));
}

}  // namespace

TChangeLogXml::TChangeLogXml(QString sourceVersion) : sourceVersion_(std::move(sourceVersion)) {}

QString TChangeLogXml::FormatAnchor(const QDateTime& anchor) {
    return anchor.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void TChangeLogXml::InitDocument(const QString& lastAnchor) {
    document_ = TXmlDocument();
    TXmlNode root = document_.SetDocumentElement(document_.CreateElement(QStringLiteral("VelmoraChangeLog")));
    root.AppendElement(QStringLiteral("LastAnchor")).SetText(lastAnchor);
    root.AppendElement(QStringLiteral("Source")).SetText(QStringLiteral("Velmora"));
    root.AppendElement(QStringLiteral("SourceVersion")).SetText(sourceVersion_);
    changes_ = root.AppendElement(QStringLiteral("Changes"));
    // These handles point into the previous document. Clearing them makes the Add calls raise
    // until a list of the new document is opened.
    delete_ = currentList_ = currentContact_ = TXmlNode();
}

void TChangeLogXml::OpenDeleteList() {
    if (!changes_) throw OutOfOrder("Changes");
    if (!delete_) delete_ = changes_.AppendElement(QStringLiteral("Delete"));
}

void TChangeLogXml::OpenNewList() {
    if (!changes_) throw OutOfOrder("Changes");
    if (!currentList_) currentList_ = changes_.AppendElement(QStringLiteral("New"));
}

void TChangeLogXml::OpenUpdateList() {
    if (!changes_) throw OutOfOrder("Changes");
    // Looked up afresh on every call, because the change reader opens Update twice, for changed
    // contacts and for lost fields, and both belong under one element.
    currentList_ = changes_.FirstChild(QStringLiteral("Update"));
    if (!currentList_) currentList_ = changes_.AppendElement(QStringLiteral("Update"));
}

void TChangeLogXml::AddDeletedContact(const QString& id) {
    if (!delete_) throw OutOfOrder("Delete list");
    delete_.AppendElement(QStringLiteral("D")).SetAttribute(QStringLiteral("ID"), id);
}

void TChangeLogXml::AddContact(const QString& id, bool isCompany) {
    if (!currentList_) throw OutOfOrder("New or Update list");
    // Fields go to this entry until the next AddContact; opening another list does not reset it.
    currentContact_ = currentList_.AppendElement(QStringLiteral("C"));
    currentContact_.SetAttribute(QStringLiteral("ID"), id);
    currentContact_.SetAttribute(QStringLiteral("IsCompany"), isCompany ? QStringLiteral("1") : QStringLiteral("0"));
}

void TChangeLogXml::AddField(const QString& sectionName, const QString& fieldName, const QString& value) {
    if (!currentContact_) throw OutOfOrder("contact entry");
    TXmlNode field = currentContact_.AppendElement(QStringLiteral("Field"));
    field.SetAttribute(QStringLiteral("Name"), fieldName);
    field.SetAttribute(QStringLiteral("Section"), sectionName);
    field.SetText(value);
}

QString TChangeLogXml::RootMarkup() const { return document_.ToString(false); }

void TChangeLogXml::SaveToFile(const QString& path) const { WriteFileReplacing(path, document_.ToUtf8(true)); }

// ---- Reading

qint64 TChangeLogEntry::NumericId() const {
    // toLongLong skips white space around the number, so " 12" would pass as 12; the character
    // test refuses it. "+12" gives 12, while "1-2" and 9223372036854775808, one above the largest
    // 64-bit value, fail in the conversion.
    bool ok = false;
    const qint64 id = IdText.toLongLong(&ok, 10);
    const bool plain = !IdText.isEmpty() && std::all_of(IdText.cbegin(), IdText.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+';
    });
    if (!ok || !plain)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(QuotedValue(IdText)));
    return id;
}

TChangeLog ReadChangeLog(const TXmlDocument& document) {
    // An empty document has no root; the null node then leads to the same error as a missing
    // Changes.
    const TXmlNode root = document.DocumentElement();
    const TXmlNode changes = root ? root.FirstChild(QStringLiteral("Changes")) : TXmlNode();
    if (!changes) throw EAppError(QStringLiteral("There is no element Changes in the XML."));
    TChangeLog log;
    for (const TXmlNode& listNode : changes.Children()) {
        const QString name = LocalName(listNode);
        TChangeLogList list;
        if (name == QLatin1String("Update")) list.Kind = TChangeLogList::TKind::Update;
        else if (name == QLatin1String("New")) list.Kind = TChangeLogList::TKind::New;
        else if (name == QLatin1String("Delete")) list.Kind = TChangeLogList::TKind::Delete;
        else continue;
        for (const TXmlNode& entryNode : listNode.Children()) {
            TChangeLogEntry entry;
            // A missing or malformed ID raises nothing here. It shows only when NumericId is
            // called, so one bad entry does not stop the others from being read.
            entry.IdText = entryNode.Attribute(QStringLiteral("ID"));
            entry.IsCompany = entryNode.Attribute(QStringLiteral("IsCompany")) == QLatin1String("1");
            entry.Markup = entryNode.ToString();
            for (const TXmlNode& fieldNode : entryNode.Children())
                entry.Fields.append({fieldNode.Attribute(QStringLiteral("Name")),
                                     fieldNode.Attribute(QStringLiteral("Section")), fieldNode.Text()});
            list.Entries.append(std::move(entry));
        }
        log.Lists.append(std::move(list));
    }
    return log;
}

TChangeLog ReadChangeLogText(const QString& text) { return ReadChangeLog(TXmlDocument::Parse(text)); }

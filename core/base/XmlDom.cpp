#include "base/XmlDom.h"

#include "base/MessageText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Elements made with CreateElement or ImportNode that were never attached
// would outlive xmlFreeDoc; each document keeps a list of them.
using OrphanList = std::vector<xmlNodePtr>;

OrphanList* Orphans(xmlDocPtr doc) { return doc ? static_cast<OrphanList*>(doc->_private) : nullptr; }

xmlDocPtr NewDoc() {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc) throw std::bad_alloc();
    doc->_private = new OrphanList;
    return doc;
}

void FreeDoc(xmlDocPtr doc) {
    if (!doc) return;
    if (OrphanList* list = Orphans(doc)) {
        std::vector<xmlNodePtr> loose;
        for (xmlNodePtr n : *list)
            if (!n->parent) loose.push_back(n);
        for (xmlNodePtr n : loose) xmlFreeNode(n);
        delete list;
        doc->_private = nullptr;
    }
    xmlFreeDoc(doc);
}

void Forget(xmlNodePtr node) {
    OrphanList* list = Orphans(node->doc);
    if (!list || list->empty()) return;
    // The node and everything below it is about to be freed.
    std::vector<xmlNodePtr> stack{node};
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        list->erase(std::remove(list->begin(), list->end(), n), list->end());
        if (n->type == XML_ELEMENT_NODE)
            for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
    }
}

xmlNodePtr Remember(xmlNodePtr node) {
    if (!node) throw std::bad_alloc();
    if (OrphanList* list = Orphans(node->doc)) list->push_back(node);
    return node;
}

QString FromXml(const xmlChar* text) { return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString(); }

QString TakeXml(xmlChar* text) {
    const QString result = FromXml(text);
    xmlFree(text);
    return result;
}

// No network, no DTD, no entity expansion; errors come back as exceptions.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Where a document has too many attributes for libxml2, which compares each
// attribute with all earlier ones of its element: one element with 100,000
// attributes takes it most of a minute, and so would a large file of
// elements with a thousand each. Elements up to kCheapAttributes cost no
// more than plain text; beyond them the work grows with the square of the
// count, and all of it together stays within kAttributeWork (as much as 64
// elements at the limit, a fraction of a second).
constexpr qint64 kCheapAttributes = 32;
constexpr qint64 kAttributeWork = 64LL * TXmlDocument::kMaxAttributes * TXmlDocument::kMaxAttributes;

struct TAttributeCheck {
    qsizetype Offset = -1;   // of the start tag that passed a limit; -1 when none did
    bool OneElement = false; // that tag alone has more than kMaxAttributes
};

// One pass over the bytes before libxml2 reads them. It counts the "="
// outside quoted values of each tag and ends a tag where libxml2 does (at
// ">", or at a "<" that no attribute may hold), skipping comments, CDATA
// sections, processing instructions and declarations.
TAttributeCheck CheckAttributes(std::string_view text) {
    qint64 work = 0;
    const auto skipPast = [&](size_t from, std::string_view end) {
        const size_t at = text.find(end, from);
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    size_t p = 0;
    while ((p = text.find('<', p)) != std::string_view::npos) {
        const std::string_view rest = text.substr(p);
        if (rest.starts_with("<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            p = skipPast(p + 2, "?>");
        } else if (rest.starts_with("<!")) {
            // A declaration, with its internal subset in brackets.
            int depth = 0;
            for (++p; p < text.size(); ++p) {
                const char c = text[p];
                if (c == '"' || c == '\'') p = std::min(text.find(c, p + 1), text.size());
                else if (c == '[') ++depth;
                else if (c == ']') --depth;
                else if (c == '>' && depth <= 0) break;
            }
        } else {
            const size_t tag = p;
            qint64 attributes = 0;
            for (++p; p < text.size(); ++p) {
                const char c = text[p];
                if (c == '"' || c == '\'') {
                    p = std::min(text.find_first_of(c == '"' ? "\"<" : "'<", p + 1), text.size());
                    if (p < text.size() && text[p] == '<') break;
                } else if (c == '=') {
                    if (++attributes > TXmlDocument::kMaxAttributes) return {qsizetype(tag), true};
                } else if (c == '>' || c == '<') {
                    break;
                }
            }
            if (attributes > kCheapAttributes) {
                work += (attributes - kCheapAttributes) * (attributes - kCheapAttributes);
                if (work > kAttributeWork) return {qsizetype(tag), false};
            }
            continue;   // p is at the tag's end or at the "<" that ended it
        }
    }
    return {};
}

// UTF-16 and UTF-32 documents become UTF-8 first, so that the attribute
// count reads the same characters as the parser.
const char* AsciiCompatible(QByteArray& bytes, const char* encoding) {
    if (encoding) return encoding;
    const std::optional<QStringConverter::Encoding> found = QStringConverter::encodingForData(bytes, u'<');
    if (!found || *found == QStringConverter::Utf8 || *found == QStringConverter::Latin1 ||
        *found == QStringConverter::System)
        return nullptr;
    QStringDecoder decode(*found);
    bytes = QString(decode(bytes)).toUtf8();
    return "UTF-8";
}

EXmlError TooLarge(const QString& what) {
    return EXmlError(QStringLiteral("%1 is larger than %2 MB, the most an XML document may have.")
                         .arg(what)
                         .arg(TXmlDocument::kMaxDocumentBytes / (1024 * 1024)));
}

xmlDocPtr ParseMemory(QByteArray bytes, const char* encoding, const QString& what) {
    if (bytes.size() > TXmlDocument::kMaxDocumentBytes) throw TooLarge(what);
    encoding = AsciiCompatible(bytes, encoding);
    if (const TAttributeCheck check = CheckAttributes(std::string_view(bytes.constData(), bytes.size()));
        check.Offset >= 0) {
        const qsizetype line = bytes.left(check.Offset).count('\n') + 1;
        throw EXmlError(check.OneElement
                            ? QStringLiteral("%1 has an element with more than %2 attributes (line %3), more than an "
                                             "XML element may have.")
                                  .arg(what)
                                  .arg(TXmlDocument::kMaxAttributes)
                                  .arg(line)
                            : QStringLiteral("%1 has too many elements with hundreds of attributes (up to line %2), "
                                             "more than an XML document may have.")
                                  .arg(what)
                                  .arg(line));
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw std::bad_alloc();
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, encoding, kParseOptions);
    if (!doc || !ctxt->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(ctxt);
        // libxml2's messages quote names from the document.
        QString message = error && error->message ? QuotedValue(QString::fromUtf8(error->message).trimmed())
                                                  : QStringLiteral("not well-formed");
        if (error && error->line > 0) message += QStringLiteral(" (line %1)").arg(error->line);
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw EXmlError(QStringLiteral("%1 is not well-formed XML: %2").arg(what, message));
    }
    xmlFreeParserCtxt(ctxt);
    // Entities are never expanded, and reading text through an unexpanded
    // reference would expand it after all: documents that declare any are refused.
    if ((doc->intSubset && doc->intSubset->entities) || (doc->extSubset && doc->extSubset->entities)) {
        xmlFreeDoc(doc);
        throw EXmlError(QStringLiteral("%1 declares entities, which are not accepted").arg(what));
    }
    doc->_private = new OrphanList;
    return doc;
}

QByteArray DumpNode(xmlNodePtr node, bool indent) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) throw std::bad_alloc();
    xmlNodeDump(buffer, node->doc, node, 0, indent ? 1 : 0);
    QByteArray result(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return result;
}

// XML 1.0 cannot hold most control characters, U+FFFE/U+FFFF or a lone
// surrogate; written as they are they make a file no parser reads back.
bool IsXmlChar(char16_t u) { return u >= 0x20 ? u != 0xFFFE && u != 0xFFFF : u == u'\t' || u == u'\n' || u == u'\r'; }

// Whether the unit at the index is one XML 1.0 can hold (a surrogate only in its pair).
bool FitsXml(const QString& text, qsizetype at) {
    const QChar c = text[at];
    if (c.isHighSurrogate()) return at + 1 < text.size() && text[at + 1].isLowSurrogate();
    if (c.isLowSurrogate()) return at > 0 && text[at - 1].isHighSurrogate();
    return IsXmlChar(c.unicode());
}

// The text without what XML 1.0 cannot hold; unchanged in the usual case.
QString XmlText(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && FitsXml(text, i)) ++i;
    if (i == text.size()) return text;
    QString kept = text.left(i);
    for (; i < text.size(); ++i)
        if (FitsXml(text, i)) kept += text[i];
    return kept;
}

}  // namespace

qsizetype NonXmlCharCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!FitsXml(text, i)) ++count;
    return count;
}

// ---- TXmlNode

bool TXmlNode::IsElement() const { return node_ && node_->type == XML_ELEMENT_NODE; }

QString TXmlNode::Name() const { return node_ ? FromXml(node_->name) : QString(); }

QString TXmlNode::Text() const { return node_ ? TakeXml(xmlNodeGetContent(node_)) : QString(); }

TXmlNode& TXmlNode::SetText(const QString& text) {
    if (!node_) return *this;
    for (xmlNodePtr c = node_->children; c;) {
        xmlNodePtr next = c->next;
        Forget(c);
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
    if (!text.isEmpty()) AppendText(text);
    return *this;
}

bool TXmlNode::HasAttribute(const QString& name) const {
    return node_ && xmlHasProp(node_, BAD_CAST name.toUtf8().constData()) != nullptr;
}

QString TXmlNode::Attribute(const QString& name) const {
    return node_ ? TakeXml(xmlGetProp(node_, BAD_CAST name.toUtf8().constData())) : QString();
}

TXmlNode& TXmlNode::SetAttribute(const QString& name, const QString& value) {
    if (node_ && !xmlSetProp(node_, BAD_CAST name.toUtf8().constData(), BAD_CAST XmlText(value).toUtf8().constData()))
        throw std::bad_alloc();
    return *this;
}

void TXmlNode::RemoveAttribute(const QString& name) {
    if (!node_) return;
    if (xmlAttrPtr attr = xmlHasProp(node_, BAD_CAST name.toUtf8().constData())) xmlRemoveProp(attr);
}

QVector<TXmlNode> TXmlNode::Children() const {
    QVector<TXmlNode> result;
    if (!node_) return result;
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) result << TXmlNode(c);
    return result;
}

QVector<TXmlNode> TXmlNode::Children(const QString& name) const {
    QVector<TXmlNode> result;
    if (!node_) return result;
    const QByteArray utf8 = name.toUtf8();
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST utf8.constData())) result << TXmlNode(c);
    return result;
}

TXmlNode TXmlNode::FirstChild(const QString& name) const {
    if (!node_) return {};
    const QByteArray utf8 = name.toUtf8();
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST utf8.constData())) return TXmlNode(c);
    return {};
}

// From the end, where lists being built grow: a long list's last member is
// found at once.
TXmlNode TXmlNode::LastChild(const QString& name) const {
    if (!node_) return {};
    const QByteArray utf8 = name.toUtf8();
    for (xmlNodePtr c = node_->last; c; c = c->prev)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST utf8.constData())) return TXmlNode(c);
    return {};
}

TXmlNode TXmlNode::LastElement() const {
    if (!node_) return {};
    for (xmlNodePtr c = node_->last; c; c = c->prev)
        if (c->type == XML_ELEMENT_NODE) return TXmlNode(c);
    return {};
}

TXmlNode TXmlNode::Parent() const {
    return node_ && node_->parent && node_->parent->type == XML_ELEMENT_NODE ? TXmlNode(node_->parent) : TXmlNode();
}

TXmlNode TXmlNode::NextElement() const {
    if (!node_) return {};
    for (xmlNodePtr c = node_->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return TXmlNode(c);
    return {};
}

TXmlNode TXmlNode::AppendElement(const QString& name) {
    if (!node_) return {};
    xmlNodePtr child = xmlNewDocNode(node_->doc, nullptr, BAD_CAST name.toUtf8().constData(), nullptr);
    if (!child) throw std::bad_alloc();
    return TXmlNode(xmlAddChild(node_, child));
}

TXmlNode TXmlNode::AppendText(const QString& text) {
    if (!node_) return {};
    const QByteArray utf8 = XmlText(text).toUtf8();
    xmlNodePtr child = xmlNewDocTextLen(node_->doc, BAD_CAST utf8.constData(), int(utf8.size()));
    if (!child) throw std::bad_alloc();
    return TXmlNode(xmlAddChild(node_, child));   // may merge into a preceding text node
}

TXmlNode TXmlNode::AppendCData(const QString& text) {
    if (!node_) return {};
    const QByteArray utf8 = XmlText(text).toUtf8();
    xmlNodePtr child = xmlNewCDataBlock(node_->doc, BAD_CAST utf8.constData(), int(utf8.size()));
    if (!child) throw std::bad_alloc();
    return TXmlNode(xmlAddChild(node_, child));
}

void TXmlNode::AppendCDataText(const QString& text) {
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) AppendText(QStringLiteral("\r"));   // serialised as &#13;
        if (!parts[i].isEmpty() || parts.size() == 1) AppendCData(parts[i]);
    }
}

TXmlNode TXmlNode::AppendChild(TXmlNode child) {
    if (!node_ || !child.node_) return {};
    if (child.node_->doc != node_->doc) return AppendCopy(child);
    xmlUnlinkNode(child.node_);
    return TXmlNode(xmlAddChild(node_, child.node_));
}

TXmlNode TXmlNode::AppendCopy(TXmlNode other) {
    if (!node_ || !other.node_) return {};
    xmlNodePtr copy = xmlDocCopyNode(other.node_, node_->doc, 1);
    if (!copy) throw std::bad_alloc();
    return TXmlNode(xmlAddChild(node_, copy));
}

void TXmlNode::Remove() {
    if (!node_) return;
    Forget(node_);
    xmlUnlinkNode(node_);
    xmlFreeNode(node_);
    node_ = nullptr;
}

QString TXmlNode::ToString(bool indent) const {
    return node_ ? QString::fromUtf8(DumpNode(node_, indent)) : QString();
}

// ---- TXmlDocument

TXmlDocument::TXmlDocument() : doc_(NewDoc()) {}

TXmlDocument::~TXmlDocument() { FreeDoc(doc_); }

TXmlDocument::TXmlDocument(TXmlDocument&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

TXmlDocument& TXmlDocument::operator=(TXmlDocument&& other) noexcept {
    if (this != &other) {
        FreeDoc(doc_);
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

TXmlDocument TXmlDocument::Parse(const QString& text) {
    return TXmlDocument(ParseMemory(text.toUtf8(), "UTF-8", QStringLiteral("The text")));
}

QByteArray ReadAtMost(QIODevice& device, qint64 maxBytes) {
    constexpr qint64 kPiece = 1 << 20;
    QByteArray bytes;
    while (bytes.size() <= maxBytes) {
        const QByteArray piece = device.read(std::min(kPiece, maxBytes + 1 - qint64(bytes.size())));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    return bytes;
}

TXmlDocument TXmlDocument::ParseBytes(const QByteArray& bytes) {
    return TXmlDocument(ParseMemory(bytes, nullptr, QStringLiteral("The text")));
}

TXmlDocument TXmlDocument::ParseFile(const QString& path) {
    const QString what = QuotedValue(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw EXmlError(QStringLiteral("Cannot read %1: %2").arg(what, file.errorString()));
    // One byte over the limit is enough to refuse it, without reading a huge file whole.
    if (file.size() > kMaxDocumentBytes) throw TooLarge(what);
    return TXmlDocument(ParseMemory(ReadAtMost(file, kMaxDocumentBytes), nullptr, what));
}

TXmlDocument TXmlDocument::Clone() const {
    xmlDocPtr copy = xmlCopyDoc(doc_, 1);
    if (!copy) throw std::bad_alloc();
    copy->_private = new OrphanList;
    return TXmlDocument(copy);
}

TXmlNode TXmlDocument::DocumentElement() const { return TXmlNode(doc_ ? xmlDocGetRootElement(doc_) : nullptr); }

TXmlNode TXmlDocument::SetDocumentElement(TXmlNode element) {
    if (!element.Handle()) return {};
    if (element.Handle()->doc != doc_) element = ImportNode(element);
    xmlUnlinkNode(element.Handle());
    xmlNodePtr old = xmlDocSetRootElement(doc_, element.Handle());
    if (old && old != element.Handle()) {
        Forget(old);
        xmlFreeNode(old);
    }
    return element;
}

TXmlNode TXmlDocument::CreateElement(const QString& name) {
    return TXmlNode(Remember(xmlNewDocNode(doc_, nullptr, BAD_CAST name.toUtf8().constData(), nullptr)));
}

TXmlNode TXmlDocument::ImportNode(TXmlNode node) {
    if (!node.Handle()) return {};
    return TXmlNode(Remember(xmlDocCopyNode(node.Handle(), doc_, 1)));
}

QByteArray TXmlDocument::ToUtf8(bool withDeclaration, bool indent) const {
    if (!withDeclaration) {
        const TXmlNode root = DocumentElement();
        return root ? DumpNode(root.Handle(), indent) : QByteArray();
    }
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc_, &memory, &size, "UTF-8", indent ? 1 : 0);
    QByteArray result(reinterpret_cast<const char*>(memory), size);
    xmlFree(memory);
    return result;
}

QString TXmlDocument::ToString(bool withDeclaration, bool indent) const {
    return QString::fromUtf8(ToUtf8(withDeclaration, indent));
}

void TXmlDocument::SaveToFile(const QString& path, bool indent) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ToUtf8(true, indent)) < 0 || !file.commit())
        throw EXmlError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

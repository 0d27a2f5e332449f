#pragma once
// A small DOM over libxml2 for every XML document of the program. Parsing
// never reaches the network, loads no DTD and expands no entity, and refuses
// a document over kMaxDocumentBytes, with an element of more than
// kMaxAttributes attributes or with many elements of hundreds of attributes
// before libxml2 reads it. Documents
// own their nodes; TXmlNode is a plain handle that stays valid while its
// document lives and the node is not removed.
//
//   TXmlDocument doc = TXmlDocument::Parse(text);
//   for (TXmlNode n : doc.DocumentElement().Children("Field")) use(n.Text());
//   TXmlDocument out;  out.SetDocumentElement(out.CreateElement("Root")).AppendElement("A").SetText("1");

#include "base/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

struct _xmlDoc;
struct _xmlNode;

// A text that is not well-formed XML, or a file that cannot be read or written.
class EXmlError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EXmlError"); }
};

// How many characters of the text XML 1.0 cannot hold (most control
// characters, U+FFFE, U+FFFF, a lone surrogate): attributes and texts are
// written without them.
qsizetype NonXmlCharCount(const QString& text);

class TXmlNode {
public:
    TXmlNode() = default;
    explicit TXmlNode(_xmlNode* node) : node_(node) {}

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool IsElement() const;
    _xmlNode* Handle() const { return node_; }
    bool operator==(const TXmlNode& other) const { return node_ == other.node_; }

    QString Name() const;
    // The joined text of the node and all its descendants.
    QString Text() const;
    // Replaces the children with one text child (none for an empty text).
    TXmlNode& SetText(const QString& text);

    bool HasAttribute(const QString& name) const;
    QString Attribute(const QString& name) const;   // empty when missing
    TXmlNode& SetAttribute(const QString& name, const QString& value);
    void RemoveAttribute(const QString& name);

    // Element children, all of them or those with the given name.
    QVector<TXmlNode> Children() const;
    QVector<TXmlNode> Children(const QString& name) const;
    TXmlNode FirstChild(const QString& name) const;   // null when there is none
    TXmlNode LastChild(const QString& name) const;    // null when there is none
    TXmlNode LastElement() const;                     // the last element child, or null
    TXmlNode Parent() const;
    TXmlNode NextElement() const;

    // New children at the end; they belong to this node's document.
    TXmlNode AppendElement(const QString& name);
    TXmlNode AppendText(const QString& text);
    TXmlNode AppendCData(const QString& text);
    // Text in CDATA sections that a parser gives back unchanged: carriage
    // returns, which parsers turn into line feeds inside CDATA, go between
    // the sections as character references. Read back with Text().
    void AppendCDataText(const QString& text);
    // Appends a node of the same document (moving it there when it has a parent).
    TXmlNode AppendChild(TXmlNode child);
    // A deep copy of other (from any document) appended as the last child.
    TXmlNode AppendCopy(TXmlNode other);
    // Unlinks and frees the node; the handle becomes null.
    void Remove();

    // The node's own markup, without an XML declaration.
    QString ToString(bool indent = false) const;

private:
    _xmlNode* node_ = nullptr;
};

class QIODevice;

// The bytes of a device up to its end, read in pieces, and at most
// maxBytes + 1 of them (one over is enough to refuse it): memory grows with
// what the device holds, never to the cap up front.
QByteArray ReadAtMost(QIODevice& device, qint64 maxBytes);

class TXmlDocument {
public:
    // Limits of every parsed document; real files stay far below them.
    static constexpr qint64 kMaxDocumentBytes = 512LL * 1024 * 1024;
    static constexpr int kMaxAttributes = 2000;

    // An empty document without a document element.
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(TXmlDocument&&) noexcept;
    TXmlDocument& operator=(TXmlDocument&&) noexcept;
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;

    // Raise EXmlError for a text that is not well-formed or over the limits.
    static TXmlDocument Parse(const QString& text);
    static TXmlDocument ParseBytes(const QByteArray& bytes);   // encoding from the declaration
    static TXmlDocument ParseFile(const QString& path);
    // A deep copy of the whole document.
    TXmlDocument Clone() const;

    TXmlNode DocumentElement() const;
    // Makes the element the document element (freeing a previous one).
    TXmlNode SetDocumentElement(TXmlNode element);
    // A new element that belongs to the document but has no parent yet.
    TXmlNode CreateElement(const QString& name);
    // A deep copy of a node of any document, owned by this one, without parent.
    TXmlNode ImportNode(TXmlNode node);

    // UTF-8 text of the document; the declaration only when asked.
    QByteArray ToUtf8(bool withDeclaration = true, bool indent = false) const;
    QString ToString(bool withDeclaration = false, bool indent = false) const;
    void SaveToFile(const QString& path, bool indent = false) const;   // UTF-8 with declaration

    _xmlDoc* Handle() const { return doc_; }

private:
    explicit TXmlDocument(_xmlDoc* doc) : doc_(doc) {}
    _xmlDoc* doc_ = nullptr;
};

#pragma once
// Where a writer's elements go, one call per part in document order: into a
// document as its nodes (TXmlNodeOut), or straight into the text that
// writing the document out would give for them (TXmlTextOut), without any
// node. Both leave out what XML cannot hold, as TXmlNode's setters do; an
// empty text is no text, as with TXmlNode::SetText. An element holds either
// a text or elements.
//
//   TXmlTextOut out(2);
//   out.Open("Contact");  out.Attribute("Name", name);  out.Open("Sections");  out.Close();  out.Close();
//   file.write(out.Bytes());  out.Clear();

#include "base/XmlDom.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <QVarLengthArray>

class TXmlElementOut {
public:
    virtual ~TXmlElementOut() = default;
    // A new element in the open one (at the top when none is open).
    virtual void Open(QLatin1StringView name) = 0;
    // An attribute of the open element, before its content.
    virtual void Attribute(QLatin1StringView name, QStringView value) = 0;
    // The open element's text.
    virtual void Text(QStringView text) = 0;
    virtual void Close() = 0;
    // An attribute of the top element opened last, after its other
    // attributes, once its content is written too.
    virtual void TopAttribute(QLatin1StringView name, QStringView value) = 0;
};

// The elements as nodes under a parent of a document.
class TXmlNodeOut : public TXmlElementOut {
public:
    explicit TXmlNodeOut(TXmlNode parent) : parent_(parent) {}
    void Open(QLatin1StringView name) override;
    void Attribute(QLatin1StringView name, QStringView value) override;
    void Text(QStringView text) override;
    void Close() override;
    void TopAttribute(QLatin1StringView name, QStringView value) override;
    // The top element opened last.
    TXmlNode Top() const { return top_; }

private:
    TXmlNode parent_, top_;
    QVarLengthArray<TXmlNode, 8> open_;
};

// The elements as the text of a node that TXmlDocument writes out indented
// (ToUtf8(..., true)) at level, its children a level deeper (two blanks a
// level): the first element's start tag without the blanks before it, its
// end tag without a line break after it. Characters outside ASCII go as
// they are (UTF-8).
class TXmlTextOut : public TXmlElementOut {
public:
    explicit TXmlTextOut(int level) : level_(level) {}
    void Open(QLatin1StringView name) override;
    void Attribute(QLatin1StringView name, QStringView value) override;
    void Text(QStringView text) override;
    void Close() override;
    void TopAttribute(QLatin1StringView name, QStringView value) override;

    const QByteArray& Bytes() const { return out_; }
    // Empties the text and keeps its memory.
    void Clear() { out_.resize(0); }

private:
    enum class TContent : char { None, Text, Elements };
    struct TOpen {
        QLatin1StringView Name;
        TContent Content;
    };
    // Ends the start tag of the open element before its content.
    void EndStartTag(TContent content);
    void Indent(qsizetype level);

    int level_;
    QByteArray out_;
    QVarLengthArray<TOpen, 8> open_;
    qsizetype topTagEnd_ = -1;   // where the top element's start tag ends (before ">" or "/>")
};

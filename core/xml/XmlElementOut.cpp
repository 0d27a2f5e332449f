/*
 * Writes a tree of elements through one call sequence, either as document nodes or as UTF-8 text.
 * Both writers keep a stack of open elements: Open pushes, Close pops, and Attribute and Text act
 * on the last entry, so they need an open element. The text writer leaves a start tag unfinished
 * until content or Close shows whether it ends in ">" or "/>". It also remembers where the top
 * element's start tag ends, so that TopAttribute can still add to it after the content is written.
 */
#include "xml/XmlElementOut.h"

namespace {

QString Owned(QLatin1StringView name) { return QString(name); }

// The text as UTF-8, escaped as libxml2 writes the content of an attribute
// ("&", "<", ">", '"', tab, line feed and carriage return as references)
// or of a text node ("&", "<", ">" and carriage return), leaving out what
// XML 1.0 cannot hold: most control characters, U+FFFE, U+FFFF and a
// surrogate outside its pair.
void AppendEscaped(QByteArray& out, QStringView text, bool attribute) {
    const qsizetype size = text.size();
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            switch (u) {
            case u'&': out += "&amp;"; continue;
            case u'<': out += "&lt;"; continue;
            case u'>': out += "&gt;"; continue;
            case u'\r': out += "&#13;"; continue;
            case u'"':
                if (attribute) out += "&quot;";
                else out += '"';
                continue;
            case u'\t':
                if (attribute) out += "&#9;";
                else out += '\t';
                continue;
            case u'\n':
                if (attribute) out += "&#10;";
                else out += '\n';
                continue;
            default:
                // DEL (0x7F) passes, as XML 1.0 allows it; the other control characters that get
                // here are dropped.
                if (u >= 0x20) out += char(u);
                continue;
            }
        }
        if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
                // Advancing i consumes the low half too. D83D DE00 becomes U+1F600, written as F0
                // 9F 98 80; a high half without its partner writes nothing.
                const char32_t c = QChar::surrogateToUcs4(u, in[++i]);
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        } else if (!QChar::isLowSurrogate(u) && u != 0xFFFE && u != 0xFFFF) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
}

} // namespace

// ---- TXmlNodeOut

void TXmlNodeOut::Open(QLatin1StringView name) {
    const TXmlNode element = (open_.isEmpty() ? parent_ : open_.last()).AppendElement(Owned(name));
    // Kept apart from the stack, so that TopAttribute and Top still reach the element after its
    // Close.
    if (open_.isEmpty()) top_ = element;
    open_.append(element);
}

void TXmlNodeOut::Attribute(QLatin1StringView name, QStringView value) {
    open_.last().SetAttribute(Owned(name), value.toString());
}

void TXmlNodeOut::Text(QStringView text) { open_.last().SetText(text.toString()); }

void TXmlNodeOut::Close() { open_.removeLast(); }

void TXmlNodeOut::TopAttribute(QLatin1StringView name, QStringView value) {
    top_.SetAttribute(Owned(name), value.toString());
}

// ---- TXmlTextOut

void TXmlTextOut::Indent(qsizetype level) { out_.append(2 * level, ' '); }

void TXmlTextOut::EndStartTag(TContent content) {
    TOpen& open = open_.last();
    // Only the first content ends the start tag; later children find it ended already.
    if (open.Content != TContent::None) return;
    open.Content = content;
    if (open_.size() == 1) topTagEnd_ = out_.size();
    out_ += '>';
    if (content == TContent::Elements) out_ += '\n';
}

void TXmlTextOut::Open(QLatin1StringView name) {
    if (!open_.isEmpty()) {
        EndStartTag(TContent::Elements);
        // The new element is not on the stack yet, so the size is its depth: at level 2 with one
        // element open, a child gets 2 * 3 = 6 blanks.
        Indent(level_ + open_.size());
    } else {
        topTagEnd_ = -1;
    }
    out_ += '<';
    out_.append(name.data(), name.size());
    // The name is kept as a view for the end tag, so its characters must stay alive until Close.
    open_.append({name, TContent::None});
}

void TXmlTextOut::Attribute(QLatin1StringView name, QStringView value) {
    out_ += ' ';
    out_.append(name.data(), name.size());
    out_ += "=\"";
    AppendEscaped(out_, value, true);
    out_ += '"';
}

void TXmlTextOut::Text(QStringView text) {
    // Returning before EndStartTag lets an element with empty text still close as "/>".
    if (text.isEmpty()) return;
    EndStartTag(TContent::Text);
    AppendEscaped(out_, text, false);
}

void TXmlTextOut::Close() {
    const TOpen open = open_.last();
    // Popped before indenting, so that the end tag lines up with its start tag.
    open_.removeLast();
    switch (open.Content) {
    case TContent::None:
        if (open_.isEmpty()) topTagEnd_ = out_.size();
        out_ += "/>";
        break;
    case TContent::Elements: Indent(level_ + open_.size()); [[fallthrough]];
    case TContent::Text:
        out_ += "</";
        out_.append(open.Name.data(), open.Name.size());
        out_ += '>';
        break;
    }
    if (!open_.isEmpty()) out_ += '\n';
}

void TXmlTextOut::TopAttribute(QLatin1StringView name, QStringView value) {
    // The top start tag is still unfinished, so the attribute can simply be appended.
    if (open_.size() == 1 && open_.first().Content == TContent::None) {
        Attribute(name, value);
        return;
    }
    if (topTagEnd_ < 0) return;
    QByteArray attribute;
    attribute += ' ';
    attribute.append(name.data(), name.size());
    attribute += "=\"";
    AppendEscaped(attribute, value, true);
    attribute += '"';
    out_.insert(topTagEnd_, attribute);
    // Moves past the inserted bytes, so that a further top attribute lands after this one.
    topTagEnd_ += attribute.size();
}

/*
 * Compiles XSLT style sheets with libxslt and runs them over documents under fixed rules for what
 * they may read and write. While a sheet compiles, a thread-local pointer holds the scope its
 * includes are checked against; a run carries the same scope in its transformation context. Both
 * ways lead to one file check. Messages of libxslt gather in a text that lives as long as the call
 * and supply the reason in the exceptions. The setup of libxslt is done once per process and has
 * to come before the first compilation.
 */
#include "base/XslTransform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// What a run may read: the canonical folder of its style sheet, or any local file.
struct TReadScope {
    // Canonical, because MayRead compares it as a prefix of canonical paths.
    QString Folder;
    bool AnyLocalFile = false;
};

// The scope of the sheet being compiled (xsl:include and xsl:import are
// checked without a transformation context).
thread_local const TReadScope* CompilingScope = nullptr;
// Messages of libxslt for the call in progress.
thread_local QString* ErrorSink = nullptr;

// Appends, since libxslt may hand over one message in several calls. A piece longer than 1023
// bytes is cut, and without a sink the text is dropped.
void CollectError(void*, const char* format, ...) {
    if (!ErrorSink) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ErrorSink->append(QString::fromUtf8(text));
}

// The canonical path has links and ".." resolved, so the comparison is made on the real location.
// It is empty for a file that does not exist, which is refused even under AnyLocalFile. The added
// slash keeps a folder /a/xsl from admitting /a/xsl2/x.xsl.
bool MayRead(const TReadScope* scope, const char* path) {
    if (!scope || !path) return false;
    const QString canonical = QFileInfo(QString::fromUtf8(path)).canonicalFilePath();
    if (canonical.isEmpty()) return false;
    return scope->AnyLocalFile || canonical.startsWith(scope->Folder + QLatin1Char('/'));
}

int CheckReadFile(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* path) {
    // Without a context a sheet is being compiled; if no scope is set either, MayRead refuses.
    const TReadScope* scope = ctxt ? static_cast<const TReadScope*>(ctxt->_private) : CompilingScope;
    return MayRead(scope, path) ? 1 : 0;
}

xsltDocLoaderFunc LibraryLoader = nullptr;

// Documents that document() and xsl:include load are parsed like ours.
xmlDocPtr SafeLoader(const xmlChar* uri, xmlDictPtr dict, int options, void* ctxt, xsltLoadType type) {
    options |= XML_PARSE_NONET;
    // libxslt's own defaults ask for entity expansion and DTD loading, so these flags have to be
    // cleared and not just left unset.
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE);
    return LibraryLoader(uri, dict, options, ctxt, type);
}

// call_once makes other threads wait until the setup is complete. The preferences are never freed
// here, because they are also the process default and serve every run.
xsltSecurityPrefsPtr Rules() {
    static xsltSecurityPrefsPtr prefs = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
        // Has to be taken before SafeLoader is installed, as SafeLoader passes its calls on to it.
        LibraryLoader = xsltDocDefaultLoader;
        xsltSetLoaderFunc(SafeLoader);
        prefs = xsltNewSecurityPrefs();
        // Reading files is the one permission decided case by case; the four below are refused
        // whatever the sheet's read rule says.
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, CheckReadFile);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        // Compiling a sheet (its includes and imports) follows the same rules.
        xsltSetDefaultSecurityPrefs(prefs);
    });
    return prefs;
}

// Collects libxslt's messages while it lives.
class TErrorCapture {
public:
    // ErrorSink points into this object until the destructor puts the earlier sink back, so nested
    // captures must end in reverse order.
    TErrorCapture() : previous_(ErrorSink) {
        ErrorSink = &text_;
        xsltSetGenericErrorFunc(nullptr, CollectError);
    }
    ~TErrorCapture() {
        ErrorSink = previous_;
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    QString Text(const QString& fallback) const { return text_.trimmed().isEmpty() ? fallback : text_.trimmed(); }

private:
    QString text_;
    QString* previous_;
};

// NOCDATA turns CDATA sections into plain text nodes, so the compiler sees one kind of text.
// NOERROR only silences the reports; LoadFile still asks for the last error.
constexpr int kSheetParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

} // namespace

struct TXslStyleSheet::TImpl {
    xsltStylesheetPtr Sheet = nullptr;
    QString Path;
    TReadScope Scope;
    ~TImpl() {
        // Frees the parsed document of the sheet too, which the compiled sheet owns.
        if (Sheet) xsltFreeStylesheet(Sheet);
    }
};

TXslStyleSheet::TXslStyleSheet() = default;
TXslStyleSheet::~TXslStyleSheet() = default;
TXslStyleSheet::TXslStyleSheet(TXslStyleSheet&&) noexcept = default;
TXslStyleSheet& TXslStyleSheet::operator=(TXslStyleSheet&&) noexcept = default;

TXslStyleSheet TXslStyleSheet::LoadFile(const QString& path, TXslReadRule rule) {
    Rules();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EXslError(QStringLiteral("The style sheet %1 cannot be read: %2").arg(path, file.errorString()));
    // The limit of 536,870,912 bytes also keeps the size within the int that xmlReadMemory takes.
    if (file.size() > TXmlDocument::kMaxDocumentBytes)
        throw EXslError(QStringLiteral("The style sheet %1 is too large.").arg(path));
    const QByteArray bytes = file.readAll();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Given to the parser as the document's address, against which relative includes and imports
    // are resolved.
    const QByteArray url = QFile::encodeName(absolute);

    auto impl = std::make_unique<TImpl>();
    impl->Path = absolute;
    impl->Scope.Folder = QFileInfo(QFileInfo(absolute).canonicalPath()).absoluteFilePath();
    impl->Scope.AnyLocalFile = rule.AnyLocalFile;

    TErrorCapture errors;
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), url.constData(), nullptr, kSheetParseOptions);
    if (!doc) {
        const xmlError* e = xmlGetLastError();
        const QString why = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("not well-formed");
        throw EXslError(QStringLiteral("The style sheet %1 is not well-formed XML: %2").arg(path, why));
    }
    // Set only around the compilation, so that a later check without a context finds no scope and
    // is refused.
    CompilingScope = &impl->Scope;
    impl->Sheet = xsltParseStylesheetDoc(doc);
    CompilingScope = nullptr;
    if (!impl->Sheet) {
        // A failed compilation leaves the document with the caller; after a successful one it
        // belongs to the sheet and must not be freed here.
        xmlFreeDoc(doc);
        throw EXslError(QStringLiteral("The style sheet %1 is not valid: %2")
                            .arg(path, errors.Text(QStringLiteral("compilation failed"))));
    }
    TXslStyleSheet sheet;
    sheet.impl_ = std::move(impl);
    return sheet;
}

QString TXslStyleSheet::FileName() const { return impl_ ? impl_->Path : QString(); }

QString TXslStyleSheet::OutputEncoding() const {
    if (impl_ && impl_->Sheet && impl_->Sheet->encoding)
        return QString::fromUtf8(reinterpret_cast<const char*>(impl_->Sheet->encoding));
    return QStringLiteral("UTF-8");
}

QByteArray TXslStyleSheet::Transform(const TXmlDocument& input) const {
    // A sheet that was default-constructed or moved from has no impl_; FileName and OutputEncoding
    // still answer for it.
    if (!impl_) throw EXslError(QStringLiteral("No style sheet is loaded."));
    xsltSecurityPrefsPtr prefs = Rules();
    TErrorCapture errors;
    xsltTransformContextPtr ctxt = xsltNewTransformContext(impl_->Sheet, input.Handle());
    if (!ctxt) throw std::bad_alloc();
    // The scope, the preferences and the error function must be in the context before the run
    // starts, since CheckReadFile takes the scope from there.
    ctxt->_private = &impl_->Scope;
    xsltSetCtxtSecurityPrefs(prefs, ctxt);
    xsltSetTransformErrorFunc(ctxt, nullptr, CollectError);
    xmlDocPtr result = xsltApplyStylesheetUser(impl_->Sheet, input.Handle(), nullptr, nullptr, nullptr, ctxt);
    // A run stopped by xsl:message with terminate="yes" can still leave a partial result, so the
    // state counts as well. It is read before the context is freed.
    const bool failed = !result || ctxt->state != XSLT_STATE_OK;
    xsltFreeTransformContext(ctxt);
    if (failed) {
        if (result) xmlFreeDoc(result);
        throw EXslError(QStringLiteral("The transformation with %1 failed: %2")
                            .arg(impl_->Path, errors.Text(QStringLiteral("stopped"))));
    }
    xmlChar* text = nullptr;
    int length = 0;
    // Needs the sheet for its xsl:output settings, so the bytes are in the sheet's output
    // encoding. An empty result leaves text null and gives empty bytes, not an error.
    const int saved = xsltSaveResultToString(&text, &length, result, impl_->Sheet);
    xmlFreeDoc(result);
    QByteArray bytes = text ? QByteArray(reinterpret_cast<const char*>(text), length) : QByteArray();
    if (text) xmlFree(text);
    if (saved < 0) throw EXslError(QStringLiteral("The result of %1 cannot be written out.").arg(impl_->Path));
    return bytes;
}

QString TXslStyleSheet::TransformToString(const TXmlDocument& input) const {
    const QByteArray bytes = Transform(input);
    QStringDecoder decoder(OutputEncoding().toLatin1().constData());
    // An encoding name that Qt has no decoder for falls back to reading the bytes as UTF-8.
    if (!decoder.isValid()) return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

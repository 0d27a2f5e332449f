/*
 * Carries file content as Base64 text: files or byte arrays go out as one line, and text comes
 * back as a newly created file. Whether a file may be embedded is decided by reading its bytes
 * under a size cap and probing them as an image; those bytes are returned, so a caller encodes
 * exactly what was checked. No state is kept between calls.
 */
#include "xml/Base64ForBinary.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/XmlDom.h"
#include "settings/Registry.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <filesystem>

namespace {

[[noreturn]] void RaiseFileError(const QString& what, const QFile& file) {
    throw EAppError(QStringLiteral("%1 %2: %3").arg(what, QuotedValue(file.fileName()), file.errorString()));
}

bool IsRegularFile(const QString& fileName) {
    std::error_code error;
    // The error_code overload answers false for a missing or unreachable path instead of throwing.
    return std::filesystem::is_regular_file(std::filesystem::path(fileName.toStdU16String()), error);
}

} // namespace

QString TBase64ForBinary::EncodeBytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString TBase64ForBinary::EncodeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) RaiseFileError(QStringLiteral("Cannot read"), file);
    return EncodeBytes(file.readAll());
}

QString TBase64ForBinary::GetFileType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype separator = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    // A dot before the last separator belongs to a folder: "a.b/photo" has no type, while
    // "x.geojson" gives "geojs".
    if (dot < 0 || dot < separator) return QString();
    return fileName.mid(dot + 1, 5);
}

void TBase64ForBinary::DecodeToFile(const QString& fileName, const QString& base64Text) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) RaiseFileError(QStringLiteral("Cannot create"), file);
    const QByteArray bytes = QByteArray::fromBase64(base64Text.toLatin1());
    // Flushing here brings out write errors that buffering would hold back. NewOnly made the file
    // this call's own, so removing the partial one destroys no older data; the error text is taken
    // first because closing may reset it.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        file.remove();
        throw EAppError(QStringLiteral("Cannot write %1: %2").arg(QuotedValue(fileName), error));
    }
}

std::optional<QByteArray> TBase64ForBinary::ReadEmbeddableFile(const QString& fileName, qint64 maxBytes) {
    // Checked before opening: opening a pipe would block.
    if (!IsRegularFile(fileName)) return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) RaiseFileError(QStringLiteral("Cannot read"), file);
    if (file.size() > maxBytes) return std::nullopt;
    QByteArray bytes = ReadAtMost(file, maxBytes);
    if (bytes.size() > maxBytes) return std::nullopt;   // grew while being read
    // An empty file is accepted here, since the image probe below would refuse it.
    if (bytes.isEmpty()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return std::nullopt;
    return bytes;
}

qint64 TBase64ForBinary::MaxEmbeddedSize() {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    const QString name = QStringLiteral("MaxEmbeddedFileSize");
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Velmora")) || !reg.ValueExists(name))
        return kDefaultMaxEmbeddedSize;
    bool ok = false;
    const qint64 value = reg.ReadString(name).trimmed().toLongLong(&ok);
    // "0" is a valid cap that admits only empty files; a negative, overflowing or non-numeric text
    // such as "16 MB" gives the default.
    return ok && value >= 0 ? value : kDefaultMaxEmbeddedSize;
}

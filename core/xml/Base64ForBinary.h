#pragma once
// Files carried inside contacts XML documents as Base64 text (photos of
// image fields).
//
//   if (auto bytes = TBase64ForBinary::ReadEmbeddableFile(path, TBase64ForBinary::MaxEmbeddedSize()))
//       field.SetText(TBase64ForBinary::EncodeBytes(*bytes));

#include <QByteArray>
#include <QString>

#include <optional>

class TBase64ForBinary {
public:
    // Standard Base64 of the whole file, one line; raises EAppError when it cannot be read.
    static QString EncodeFile(const QString& fileName);
    static QString EncodeBytes(const QByteArray& bytes);
    // The extension without its dot, at most 5 characters; empty without one.
    static QString GetFileType(const QString& fileName);
    // Writes the decoded bytes into a new file. An existing file is never
    // replaced: that, like a file that cannot be created, raises EAppError.
    // Line breaks and blanks in the text are skipped.
    static void DecodeToFile(const QString& fileName, const QString& base64Text);

    // The bytes of a file that may travel inside an export: a regular file
    // (links followed) of at most maxBytes whose content is an image, or an
    // empty one. Nothing for anything else, so that a key file or a pipe
    // named by an imported value never leaks into or hangs an export. Raises
    // EAppError when such a file cannot be read.
    static std::optional<QByteArray> ReadEmbeddableFile(const QString& fileName, qint64 maxBytes);

    // The cap for embedded files: the per-user setting "MaxEmbeddedFileSize"
    // (bytes) under "\Software\Velmora", or kDefaultMaxEmbeddedSize.
    static qint64 MaxEmbeddedSize();
    static constexpr qint64 kDefaultMaxEmbeddedSize = 16 * 1024 * 1024;
};

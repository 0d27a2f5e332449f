#pragma once
// A book as text, for comparing what two imports stored: one contact after
// the other by name, each with its head (name, kind, name parts), notes,
// categories and fields (sorted), a file of the files folder as its size
// and digest. The same for both editions' books, through their exports.
//
//   ExpectGolden(DumpBook(dm.Exports(), dm, filesFolder), "vcard/a.vcf.book");

#include "data/IntfExportLookups.h"
#include "db/DataAbstract.h"
#include "db/IdList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <algorithm>

inline QStringList BookIds(TDataModAbstract& Book) {
    QStringList ids;
    for (auto q = Book.OpenQuery(QStringLiteral("select Id from People order by Id"), {}); !q->Eof(); q->Next())
        ids << QString::number(q->Fields(0).AsLargeInt());
    return ids;
}

// Each contact's text, by its full name.
inline QMap<QString, QString> BookContacts(IExportLookups& Exports, TDataModAbstract& Book, const QString& FilesFolder) {
    const TIdList ids = ParseIdList(BookIds(Book));
    const QHash<qint64, QStringList> categories = Exports.ContactCategoryPaths(ids);
    QMap<QString, QString> contacts;
    Exports.ReadExportContacts(ids, false, [&](const TExportContact& c) {
        QString text = QStringList{c.FullName, c.IsCompany ? QStringLiteral("company") : QStringLiteral("person"),
                                   c.GivenName, c.Surname, c.MidName, c.Title}
                           .join(u'|') + u'\n';
        if (!c.Notes.isEmpty())
            text += QStringLiteral("  notes: %1\n").arg(QString(c.Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")));
        QStringList paths = categories.value(c.Id);
        std::sort(paths.begin(), paths.end());
        for (const QString& path : paths) text += QStringLiteral("  category: %1\n").arg(path);
        QStringList fields;
        for (const TExportField& f : c.Fields) {
            QString value = QString(f.Value).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
            // A photo, or another file the import kept (a key), by its size and digest.
            QFile file(FilesFolder + u'/' + f.Value);
            if (!f.Value.isEmpty() && !f.Value.contains(u'/') && QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                value = QStringLiteral("<%1 of %2 bytes %3>")
                            .arg(f.Type == QLatin1String("photo") ? QStringLiteral("picture") : QStringLiteral("file"))
                            .arg(bytes.size())
                            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(12)));
            }
            fields << QStringLiteral("  %1/%2=%3\n").arg(f.Section, f.Field, value);
        }
        std::sort(fields.begin(), fields.end());
        contacts.insert(c.FullName, text + fields.join(QString()));
    });
    return contacts;
}

inline QString DumpBook(IExportLookups& Exports, TDataModAbstract& Book, const QString& FilesFolder) {
    return QStringList(BookContacts(Exports, Book, FilesFolder).values()).join(QString());
}

// The contacts of a dump (as DumpBook writes it, "said: ..." lines left
// out), by their full names.
inline QMap<QString, QString> ContactsOfDump(const QString& Dump) {
    QMap<QString, QString> contacts;
    QString name, text;
    const auto flush = [&] {
        if (!name.isNull()) contacts.insert(name, text);
    };
    for (const QString& line : Dump.split(u'\n')) {
        if (line.isEmpty() || line.startsWith(QLatin1String("said: "))) continue;
        if (!line.startsWith(u' ')) {
            flush();
            name = line.section(u'|', 0, 0);
            text.clear();
        }
        text += line + u'\n';
    }
    flush();
    return contacts;
}

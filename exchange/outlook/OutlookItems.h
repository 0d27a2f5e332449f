#pragma once
// The contacts of Outlook as the importer reads them: folders of items, each
// item's properties under Outlook's names, its links and attachments. The
// reader of .pst files hands them over a pipe in this form (the stream
// operators below); it needs nothing of the program but this header.

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QList>
#include <QString>

// A link of an item; Type 40 is a link to a contact.
struct TOutlookLink {
    int Type = 0;
    QString Name;
};

struct TOutlookAttachment {
    int Position = 0;
    QString FileName;
    QByteArray Bytes;   // the attachment's content, as it would be saved
};

// One item of a folder. Texts and dates by Outlook's property names; a date
// counts days from 1899-12-30 (Outlook keeps a value far beyond 3904 for none).
struct TOutlookItem {
    bool IsContact = true;   // distribution lists and the like are not
    QHash<QString, QString> Texts;
    QHash<QString, double> Dates;
    int Gender = 0;          // 1 female, 2 male, other values unspecified
    QList<TOutlookLink> Links;
    bool HasPicture = false;
    QList<TOutlookAttachment> Attachments;

    QString Text(const QString& Property) const { return Texts.value(Property); }
};

struct TOutlookFolder {
    QString Name;
    QList<TOutlookItem> Items;
    QList<TOutlookFolder> Folders;
};

// ---- Over a pipe: a head, the folder tree, a tail that tells it is whole.

inline constexpr quint32 kOutlookStreamHead = 0x56504f31;   // "VPO1"
inline constexpr quint32 kOutlookStreamTail = 0x454e4421;   // "END!"

inline QDataStream& operator<<(QDataStream& s, const TOutlookLink& v) { return s << qint32(v.Type) << v.Name; }
inline QDataStream& operator>>(QDataStream& s, TOutlookLink& v) {
    qint32 type = 0;
    s >> type >> v.Name;
    v.Type = type;
    return s;
}
inline QDataStream& operator<<(QDataStream& s, const TOutlookAttachment& v) {
    return s << qint32(v.Position) << v.FileName << v.Bytes;
}
inline QDataStream& operator>>(QDataStream& s, TOutlookAttachment& v) {
    qint32 position = 0;
    s >> position >> v.FileName >> v.Bytes;
    v.Position = position;
    return s;
}
inline QDataStream& operator<<(QDataStream& s, const TOutlookItem& v) {
    return s << v.IsContact << v.Texts << v.Dates << qint32(v.Gender) << v.Links << v.HasPicture << v.Attachments;
}
inline QDataStream& operator>>(QDataStream& s, TOutlookItem& v) {
    qint32 gender = 0;
    s >> v.IsContact >> v.Texts >> v.Dates >> gender >> v.Links >> v.HasPicture >> v.Attachments;
    v.Gender = gender;
    return s;
}
inline QDataStream& operator<<(QDataStream& s, const TOutlookFolder& v) {
    return s << v.Name << v.Items << v.Folders;
}
inline QDataStream& operator>>(QDataStream& s, TOutlookFolder& v) { return s >> v.Name >> v.Items >> v.Folders; }

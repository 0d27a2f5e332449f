#pragma once
// Small Outlook data files (.pst, the 32-bit "ANSI" form) written at test
// time: a message store whose top folder holds one contacts folder with the
// given contacts, laid out as libpst reads them (a block index and a node
// index of one leaf page each, one property context per node). The damaged
// form adds the named-property map node (0x61) with a header entry whose
// length runs far past its buffer, on which libpst's loader reads out of its
// heap and falls over.
//
//   WritePstFile(path, {{"Ann Pst", "Ann", "Pst", "ann@example.org"}});
//   WritePstFile(path, {...}, TPstForm::Damaged);

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>

struct TPstContact {
    QByteArray FullName, GivenName, Surname, Email;
};

enum class TPstForm { Whole, Damaged };

namespace pstfixture {

inline void Put16(QByteArray& b, int at, uint16_t v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
inline void Put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
inline QByteArray Le16(uint16_t v) {
    QByteArray b(2, '\0');
    Put16(b, 0, v);
    return b;
}
inline QByteArray Le32(uint32_t v) {
    QByteArray b(4, '\0');
    Put32(b, 0, v);
    return b;
}

// One property of a property context: inline values (int, bool) or data.
struct TProperty {
    uint16_t Id;
    uint16_t Type;   // 0x0003 int, 0x000B bool, 0x001E string, 0x0102 binary
    uint32_t Inline = 0;
    QByteArray Data;
};

// A heap-on-node block holding a property context (a BTH of 2-byte keys and
// 6-byte records) with the values after it.
inline QByteArray PropertyContext(const QList<TProperty>& Properties) {
    QList<QByteArray> allocations;
    QByteArray header;   // BTH header: type 0xB5, key 2, entry 6, no index levels, root = allocation 2
    header += char(0xB5);
    header += char(2);
    header += char(6);
    header += char(0);
    header += Le32(2 << 5);
    allocations << header << QByteArray();
    QByteArray records;
    for (const TProperty& p : Properties) {
        records += Le16(p.Id) + Le16(p.Type);
        if (p.Type == 0x0003 || p.Type == 0x000B) {
            records += Le32(p.Inline);
        } else {
            allocations << p.Data;
            records += Le32(uint32_t(allocations.size()) << 5);
        }
    }
    allocations[1] = records;
    QByteArray block(8, '\0');
    QList<uint16_t> starts;
    for (const QByteArray& a : allocations) {
        starts << uint16_t(block.size());
        block += a;
        while (block.size() % 2) block += '\0';
    }
    starts << uint16_t(block.size());
    Put16(block, 0, uint16_t(block.size()));   // the page map follows the allocations
    Put16(block, 2, 0xBCEC);                     // heap of a property context
    Put32(block, 4, 1 << 5);                     // the user root: allocation 1
    block += Le16(uint16_t(allocations.size())) + Le16(0);
    for (uint16_t start : starts) block += Le16(start);
    return block;
}


struct TNode {
    uint32_t Id;
    uint32_t Parent;
    QByteArray Block;
};

} // namespace pstfixture

inline bool WritePstFile(const QString& Path, const QList<TPstContact>& Contacts, TPstForm Form = TPstForm::Whole) {
    using namespace pstfixture;
    constexpr uint32_t kStore = 0x21, kMap = 0x61, kTop = 0x8022, kContacts = 0x8042, kFirstContact = 0x200024;
    QList<TNode> nodes;
    QByteArray entryId(24, '\0');   // flags, provider, then the node of the top folder
    Put32(entryId, 20, kTop);
    nodes << TNode{kStore, 0, PropertyContext({{0x3001, 0x001E, 0, "Personal Folders"}, {0x35E0, 0x0102, 0, entryId}})};
    if (Form == TPstForm::Damaged) {
        // One named property whose name lies in the header buffer, and there
        // a length of 64 MiB in a buffer of a dozen bytes.
        QByteArray entries = Le32(0) + Le16(0x0001) + Le16(0);
        QByteArray names = Le32(64u << 20) + QByteArray("N\0a\0m\0e\0", 8);
        nodes << TNode{kMap, 0, PropertyContext({{0x0003, 0x0102, 0, entries}, {0x0004, 0x0102, 0, names}})};
    }
    nodes << TNode{kTop, 0,
                   PropertyContext({{0x3001, 0x001E, 0, "Top of Personal Folders"}, {0x3602, 0x0003, 0, {}},
                                    {0x360A, 0x000B, 1, {}}})};
    nodes << TNode{kContacts, kTop,
                   PropertyContext({{0x3001, 0x001E, 0, "Contacts"}, {0x3602, 0x0003, uint32_t(Contacts.size()), {}},
                                    {0x360A, 0x000B, 0, {}}, {0x3613, 0x001E, 0, "IPF.Contact"}})};
    for (int i = 0; i < Contacts.size(); ++i) {
        const TPstContact& c = Contacts[i];
        QList<TProperty> properties{{0x001A, 0x001E, 0, "IPM.Contact"}, {0x3001, 0x001E, 0, c.FullName}};
        if (!c.GivenName.isEmpty()) properties << TProperty{0x3A06, 0x001E, 0, c.GivenName};
        if (!c.Surname.isEmpty()) properties << TProperty{0x3A11, 0x001E, 0, c.Surname};
        if (!c.Email.isEmpty()) properties << TProperty{0x3003, 0x001E, 0, c.Email} << TProperty{0x3002, 0x001E, 0, "SMTP"};
        properties << TProperty{0x8005, 0x001E, 0, c.FullName};
        nodes << TNode{kFirstContact + uint32_t(i) * 0x20, kContacts, PropertyContext(properties)};
    }

    // Header, block index page, node index page, then the blocks.
    constexpr int kPage = 512, kIndexAt = 0x200, kNodesAt = 0x400, kBlocksAt = 0x600;
    constexpr uint32_t kIndexBack = 0x55, kNodesBack = 0x77;
    QByteArray file(kBlocksAt, '\0');
    file.replace(0, 4, "!BDN");
    file[0x0A] = char(0x0E);   // 32-bit indexes
    Put32(file, 0xB8, kNodesBack);
    Put32(file, 0xBC, kNodesAt);
    Put32(file, 0xC0, kIndexBack);
    Put32(file, 0xC4, kIndexAt);
    file[0x1CD] = 0;   // not encrypted
    QByteArray index(kPage, '\0'), descriptors(kPage, '\0');
    for (int i = 0; i < nodes.size(); ++i) {
        const uint32_t block = uint32_t(i + 1) * 4;
        const uint32_t at = uint32_t(file.size());
        const QByteArray& content = nodes[i].Block;
        file += content;
        while (file.size() % 64) file += '\0';
        Put32(index, i * 12, block);
        Put32(index, i * 12 + 4, at);
        Put16(index, i * 12 + 8, uint16_t(content.size()));
        Put32(descriptors, i * 16, nodes[i].Id);
        Put32(descriptors, i * 16 + 4, block);
        Put32(descriptors, i * 16 + 12, nodes[i].Parent);
    }
    const auto closePage = [](QByteArray& page, int count, int entrySize, uint32_t back) {
        page[0x1F0] = char(count);
        page[0x1F1] = char((0x1F0) / entrySize);
        page[0x1F2] = char(entrySize);
        page[0x1F3] = 0;   // a leaf
        Put32(page, 0x1F8, back);
    };
    closePage(index, int(nodes.size()), 12, kIndexBack);
    closePage(descriptors, int(nodes.size()), 16, kNodesBack);
    file.replace(kIndexAt, kPage, index);
    file.replace(kNodesAt, kPage, descriptors);
    Put32(file, 0xA8, uint32_t(file.size()));
    QFile out(Path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

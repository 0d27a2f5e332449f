#include "xml/XMLAgent.h"

#include "data/CategoryStore.h"
#include "data/RowStore.h"
#include "xml/Base64ForBinary.h"
#include "xml/ContactXmlBook.h"
#include "xml/XmlElementOut.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QVarLengthArray>

#include <libxml/tree.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QString Text(const QVariant& value) { return TField(&value).AsString(); }

constexpr QLatin1StringView L(const char* name) { return QLatin1StringView(name); }

bool IsFileName(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Deeper trees than this are a parent chain that loops.
constexpr int kMaxCategoryDepth = 64;

// A set's ids are bound as one of a few lengths of list, the last id
// repeated to fill it, so that a whole export prepares each statement once.
qsizetype BoundLength(qsizetype count) {
    for (const qsizetype length : {qsizetype(1), qsizetype(10)})
        if (count <= length) return length;
    return TXmlDomCreator::kSetSize;
}

TContactXmlSet::TContact ContactOf(const QVector<QVariant>& row) {
    TContactXmlSet::TContact c;
    c.FullName = Text(row[1]);
    c.IsCompany = Text(row[2]);
    c.GivenName = Text(row[3]);
    c.Surname = Text(row[4]);
    c.MidName = Text(row[5]);
    c.Title = Text(row[6]);
    c.Notes = Text(row[7]);
    c.LevelBit = row[8];
    c.Mailing = Text(row[9]);
    c.MailingIsOrg = TField(&row[10]).AsLargeInt();
    return c;
}

// One name of a category path: quoted where it holds "/" or '"', and where
// it is no name at all (empty or blanks), so that a reader tells the
// nameless category from the top of the tree and from its parent.
QString PathPart(const QString& name) {
    if (TCategoryStore::IsNoCategoryName(name)) return u'"' + name + u'"';
    return TCategoryStore::PathName(name);
}

// The node's markup at its depth in the document, indented as the text of
// the whole document indents it. The document names its encoding while it
// is written whole, so that characters outside ASCII go as they are; a part
// written alone would carry them as character references.
QByteArray NodeText(_xmlDoc* doc, _xmlNode* node, int level) {
    const xmlChar* encoding = doc->encoding;
    doc->encoding = BAD_CAST "UTF-8";
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) {
        doc->encoding = encoding;
        throw std::bad_alloc();
    }
    const int length = xmlNodeDump(buffer, doc, node, level, 1);
    doc->encoding = encoding;
    QByteArray text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    if (length < 0) throw EXmlError(QStringLiteral("A contact could not be written as XML"));
    return text;
}

// The rows by their first column (the contact) and then the integer columns
// of the order, ascending, null first; rows alike in all of them keep their
// order.
std::vector<const QVector<QVariant>*> InOrder(const QVector<QVector<QVariant>>& rows, const QList<int>& order) {
    struct TKeyed {
        QVarLengthArray<std::optional<qint64>, 6> Key;
        const QVector<QVariant>* Row;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(rows.size());
    for (const QVector<QVariant>& row : rows) {
        TKeyed k{{}, &row};
        const auto value = [&row](int column) -> std::optional<qint64> {
            if (row[column].isNull()) return std::nullopt;
            return TField(&row[column]).AsLargeInt();
        };
        k.Key.append(value(0));
        for (const int column : order) k.Key.append(value(column));
        keyed.push_back(std::move(k));
    }
    // std::nullopt is less than any value.
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        return std::lexicographical_compare(a.Key.cbegin(), a.Key.cend(), b.Key.cbegin(), b.Key.cend());
    });
    std::vector<const QVector<QVariant>*> sorted;
    sorted.reserve(keyed.size());
    for (const TKeyed& k : keyed) sorted.push_back(k.Row);
    return sorted;
}

void Write(QIODevice& out, const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size())
        throw EAppError(QStringLiteral("The file could not be written: ") + out.errorString());
}

} // namespace

void TContactXmlSet::Clear() {
    Contacts.clear();
    Sections.clear();
    Companies.clear();
    Persons.clear();
    Categories.clear();
    Mailing.clear();
}

// What the making of one document keeps between its sets.
struct TXmlDomCreator::TRun {
    bool CategoriesRead = false;
    QHash<qint64, QPair<QString, qint64>> Categories;   // id -> name, parent
    QHash<qint64, QString> Paths;
    QHash<QString, QString> Actions;                    // field name -> action
    // Contacts outside the sets whose address a contact follows (none
    // when there is no such contact), and the map fields of their own.
    QHash<qint64, std::optional<TContactXmlSet::TContact>> Lenders;
    QHash<qint64, QPair<QStringList, QStringList>> LenderFields;
    QHash<QString, QString> Statements;                 // statement and bound length -> text
    // The whole book's rows, where the selection is (nearly) the whole book.
    std::unique_ptr<TContactXmlBook> Book;
};

// Opens the run when none is open: the caches above and one transaction
// that every statement of the document reads in (a snapshot of the book,
// each statement prepared once). The transaction is committed, never rolled
// back: what others wrote on the connection meanwhile (the windows repaint
// while an export runs) stays.
class TXmlDomCreator::TRunScope {
public:
    explicit TRunScope(TXmlDomCreator& writer) : writer_(writer) {
        if (writer.run_) return;
        db_ = &writer.Source().Connection();
        run_ = std::make_unique<TRun>();
        writer.run_ = run_.get();
        if (!db_->InTransaction()) {
            db_->StartTransaction();
            ownTransaction_ = true;
        }
    }
    ~TRunScope() {
        if (!run_) return;
        writer_.run_ = nullptr;
        if (ownTransaction_ && db_->InTransaction()) {
            try {
                db_->Commit();
            } catch (...) {
                // Only reads of this run are in it.
            }
        }
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TXmlDomCreator& writer_;
    TDataModAbstract* db_ = nullptr;
    std::unique_ptr<TRun> run_;
    bool ownTransaction_ = false;
};

TXmlDomCreator::TXmlDomCreator() : MaxEmbeddedSize(TBase64ForBinary::MaxEmbeddedSize()) {}

TXmlDomCreator::~TXmlDomCreator() = default;

TContactXmlSource& TXmlDomCreator::Source() {
    if (!source_) throw EAppError(QStringLiteral("The contacts XML writer has no data module"));
    return *source_;
}

TXmlNode TXmlDomCreator::NewContactsNode() {
    return document_->DocumentElement().AppendElement(QStringLiteral("Contacts"));
}

bool TXmlDomCreator::CreateContactsDocument(const QStringList& ids) {
    const TIdList contactIds = Source().ParseIds(ids);
    const TRunScope run(*this);
    AddSettings();
    AddMyself();
    ContactsNode = NewContactsNode();
    TXmlNodeOut out(ContactsNode);
    return AddContacts(contactIds, out, {});
}

bool TXmlDomCreator::WriteContactsDocument(const QStringList& ids, QIODevice& out) {
    const TIdList contactIds = Source().ParseIds(ids);
    const TRunScope run(*this);
    AddSettings();
    AddMyself();
    ContactsNode = NewContactsNode();
    // The text of the whole document, a part at a time: the declaration,
    // the root's children before Contacts, then each contact once it is
    // complete, which then leaves the document.
    _xmlDoc* doc = document_->Handle();
    const TXmlNode root = document_->DocumentElement();
    const QByteArray rootName = root.Name().toUtf8();
    Write(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootName + ">\n");
    for (const TXmlNode& child : root.Children()) {
        if (child == ContactsNode) break;
        Write(out, "  " + NodeText(doc, child.Handle(), 1) + '\n');
    }
    if (contactIds.isEmpty()) {
        Write(out, "  <Contacts/>\n</" + rootName + ">\n");
        return true;
    }
    Write(out, "  <Contacts>\n");
    // Each contact's text as the document's would be, without its nodes.
    TXmlTextOut text(2);
    const bool whole = AddContacts(contactIds, text, [&] {
        Write(out, "    " + text.Bytes() + '\n');
        text.Clear();
    });
    if (!whole) return false;
    Write(out, "  </Contacts>\n</" + rootName + ">\n");
    return true;
}

TXmlNode TXmlDomCreator::CreateContactDocument(qint64 id) {
    ContactsNode = NewContactsNode();
    return AddContact(id);
}

TXmlNode TXmlDomCreator::CreateDocumentFromNode(TXmlNode node) {
    ContactsNode = NewContactsNode();
    ContactsNode.AppendCopy(node);
    return node;
}

bool TXmlDomCreator::AddContacts(const TIdList& ids, TXmlElementOut& out, const std::function<void()>& written) {
    const TRunScope run(*this);
    TContactXmlSet set;
    const int total = int(ids.size());
    int done = 0;
    if (Progress && !Progress(0, total)) return false;
    if (ReadsWholeBook(ids)) {
        TContactXmlBook::TParts parts;
        parts.Links = Options.Links;
        parts.Categories = Options.Categories;
        parts.Mailing = Options.MailMerge;
        run_->Book = std::make_unique<TContactXmlBook>();
        // The window of the progress repaints, and its Cancel is heard, while the tables are read.
        const auto goOn = [&] { return !Progress || Progress(0, total); };
        if (!run_->Book->Read(Source().Connection(), Source().Whole, parts, goOn)) return false;
    }
    const qsizetype size = run_->Book ? kSetSize : qBound(1, SetSize, kSetSize);
    for (qsizetype from = 0; from < ids.size(); from += size) {
        const TIdList part = ids.mid(from, size);
        if (run_->Book) FillSet(*run_->Book, part, set);
        else ReadSet(part, set);
        for (const qint64 id : part) {
            AddContactOf(set, id, out);
            if (written) written();
            if (Progress && !Progress(++done, total)) return false;
        }
    }
    return true;
}

bool TXmlDomCreator::ReadsWholeBook(const TIdList& ids) {
    if (ids.isEmpty() || SetSize < kSetSize || Source().Whole.People.isEmpty()) return false;
    TIdList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The statements of one set read as little.
    if (sorted.size() <= kSetSize || sorted.size() > TContactXmlBook::kMostContacts) return false;
    return IdsTakeTheBook(Source().Connection(), sorted.first(), sorted.last(), sorted.size());
}

TXmlNode TXmlDomCreator::AddContact(qint64 id) {
    const TRunScope run(*this);
    TContactXmlSet set;
    ReadSet({id}, set);
    TXmlNodeOut out(ContactsNode);
    AddContactOf(set, id, out);
    return out.Top();
}

void TXmlDomCreator::ForRows(const QString& sql, const TIdList& ids,
                             const std::function<void(const QVector<QVariant>&)>& fn, const QList<int>& order) {
    if (sql.isEmpty() || ids.isEmpty()) return;
    const qsizetype length = BoundLength(ids.size());
    QString& text = run_->Statements[sql + QChar(0) + QString::number(length)];
    if (text.isEmpty()) text = QString(sql).replace(QStringLiteral("%1"), ParamMarks(length));
    SqlParams params;
    const qsizetype uses = sql.count(QStringLiteral("%1"));
    params.reserve(uses * length);
    for (qsizetype use = 0; use < uses; ++use)
        for (qsizetype i = 0; i < length; ++i) params << ids[qMin(i, ids.size() - 1)];
    const auto rows = Source().Connection().OpenQuery(text, params);
    if (order.isEmpty()) {
        for (const QVector<QVariant>& row : rows->Rows()) fn(row);
    } else {
        for (const QVector<QVariant>* row : InOrder(rows->Rows(), order)) fn(*row);
    }
}

namespace {

// The ids, each once, in the order of their first place.
TIdList Distinct(const TIdList& ids) {
    TIdList distinct;
    QSet<qint64> seen;
    for (const qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct << id;
        }
    return distinct;
}

} // namespace

void TXmlDomCreator::CheckFound(const TIdList& ids, const TContactXmlSet& set) {
    if (!Source().MissingContactRaises) return;
    for (const qint64 id : ids)
        if (!set.Contacts.contains(id)) throw EAppError(QStringLiteral("There is no contact with the id %1").arg(id));
}

void TXmlDomCreator::ReadSet(const TIdList& ids, TContactXmlSet& set) {
    const TRunScope run(*this);
    set.Clear();
    const TContactXmlStatements& st = Source().Statements;
    const TIdList distinct = Distinct(ids);
    ForRows(st.Contacts, distinct,
            [&](const QVector<QVariant>& row) { set.Contacts.insert(row[0].toLongLong(), ContactOf(row)); });
    CheckFound(distinct, set);
    ForRows(
        st.Sections, distinct,
        [&](const QVector<QVariant>& row) {
            set.Sections[row[0].toLongLong()].append(
                {Text(row[1]), Text(row[2]), Text(row[4]), Text(row[5]), TField(&row[3]).AsLargeInt()});
        },
        st.SectionsOrder);
    if (Options.Links) {
        ForRows(st.Companies, distinct, [&](const QVector<QVariant>& row) {
            set.Companies[row[0].toLongLong()].append({Text(row[1]), Text(row[2]), Text(row[3]), {}, {}, {}});
        });
        ForRows(st.Persons, distinct, [&](const QVector<QVariant>& row) {
            set.Persons[row[0].toLongLong()].append(
                {Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]), Text(row[5]), Text(row[6])});
        });
    }
    if (Options.Categories)
        ForRows(st.Memberships, distinct, [&](const QVector<QVariant>& row) {
            const qint64 categoryId = row[1].toLongLong();
            set.Categories[row[0].toLongLong()].append({categoryId, CategoryPath(categoryId)});
        });
    if (Options.MailMerge) ReadMailing(distinct, set, SetReads());
}

void TXmlDomCreator::FillSet(const TContactXmlBook& book, const TIdList& ids, TContactXmlSet& set) {
    set.Clear();
    const TIdList distinct = Distinct(ids);
    for (const qint64 id : distinct) {
        TContactXmlSet::TContact contact;
        if (book.Contact(id, contact)) set.Contacts.insert(id, contact);
    }
    CheckFound(distinct, set);
    const auto& categories = Categories();
    for (const qint64 id : distinct) {
        if (auto rows = book.Sections(id); !rows.isEmpty()) set.Sections.insert(id, std::move(rows));
        if (Options.Links) {
            QList<TContactXmlSet::TLink> companies, persons;
            book.Links(id, companies, persons);
            if (!companies.isEmpty()) set.Companies.insert(id, companies);
            if (!persons.isEmpty()) set.Persons.insert(id, persons);
        }
        if (!Options.Categories) continue;
        // Categories of the book, by their own names as the engine orders
        // them, then by id.
        QList<qint64> in;
        for (const qint64 category : book.Memberships(id))
            if (categories.contains(category)) in << category;
        std::stable_sort(in.begin(), in.end(), [&](qint64 a, qint64 b) {
            const int order = CompareAsStored(categories[a].first, categories[b].first);
            return order != 0 ? order < 0 : a < b;
        });
        auto& list = set.Categories[id];
        for (const qint64 category : in) list.append({category, CategoryPath(category)});
        if (list.isEmpty()) set.Categories.remove(id);
    }
    if (!Options.MailMerge) return;
    TMailingReads reads;
    reads.Lenders = [&](const TIdList& missing) {
        for (const qint64 id : missing) {
            TContactXmlSet::TContact contact;
            if (book.Contact(id, contact)) run_->Lenders.insert(id, contact);
            else run_->Lenders.insert(id, std::nullopt);
        }
    };
    reads.Fields = [&](const TIdList& owners, QHash<qint64, QPair<QStringList, QStringList>>& fields) {
        for (const qint64 id : owners)
            if (auto address = book.MailingFields(id); !address.first.isEmpty()) fields.insert(id, std::move(address));
    };
    ReadMailing(distinct, set, reads);
}

TXmlDomCreator::TMailingReads TXmlDomCreator::SetReads() {
    const TContactXmlStatements& st = Source().Statements;
    TMailingReads reads;
    reads.Lenders = [this, &st](const TIdList& missing) {
        ForEachBatch(missing, kSetSize, [&](const TIdList& batch) {
            for (const qint64 id : batch) run_->Lenders.insert(id, std::nullopt);
            ForRows(st.Contacts, batch,
                    [&](const QVector<QVariant>& row) { run_->Lenders[row[0].toLongLong()] = ContactOf(row); });
        });
    };
    reads.Fields = [this, &st](const TIdList& owners, QHash<qint64, QPair<QStringList, QStringList>>& fields) {
        ForEachBatch(owners, kSetSize, [&](const TIdList& batch) {
            ForRows(
                st.MailingFields, batch,
                [&](const QVector<QVariant>& row) {
                    auto& f = fields[row[0].toLongLong()];
                    f.first << Text(row[1]);
                    f.second << Text(row[2]);
                },
                st.MailingFieldsOrder);
        });
    };
    return reads;
}

const QHash<qint64, QPair<QString, qint64>>& TXmlDomCreator::Categories() {
    TRun& run = *run_;
    if (!run.CategoriesRead) {
        const auto rows = Source().Connection().OpenQuery(Source().Statements.Categories);
        for (const QVector<QVariant>& row : rows->Rows())
            run.Categories.insert(row[0].toLongLong(), {Text(row[1]), TField(&row[2]).AsLargeInt()});
        run.CategoriesRead = true;
    }
    return run.Categories;
}

QString TXmlDomCreator::CategoryPath(qint64 categoryId) {
    TRun& run = *run_;
    const auto& categories = Categories();
    if (const auto known = run.Paths.constFind(categoryId); known != run.Paths.cend()) return *known;
    // The names from the top, each followed by "/"; a missing parent or a
    // parent chain that loops ends it with the path so far.
    QString path;
    QSet<qint64> seen;
    for (qint64 id = categoryId; id != 0 && !seen.contains(id);) {
        seen.insert(id);
        const auto category = categories.constFind(id);
        if (category == categories.cend()) break;
        path = PathPart(category->first) + u'/' + path;
        id = category->second;
    }
    if (path.endsWith(u'/')) path.chop(1);
    run.Paths.insert(categoryId, path);
    return path;
}

void TXmlDomCreator::ReadMailing(const TIdList& ids, TContactXmlSet& set, const TMailingReads& reads) {
    TRun& run = *run_;
    const auto rowOf = [&](qint64 id) -> const TContactXmlSet::TContact* {
        if (const auto own = set.Contacts.constFind(id); own != set.Contacts.cend()) return &*own;
        if (const auto lender = run.Lenders.constFind(id); lender != run.Lenders.cend() && lender->has_value())
            return &**lender;
        return nullptr;
    };
    // The rows of the companies whose address a contact of the set follows,
    // read until each chain of lenders is known.
    for (;;) {
        TIdList missing;
        QSet<qint64> asked;
        for (const qint64 id : ids) {
            QSet<qint64> chain;
            for (qint64 at = id;;) {
                chain.insert(at);
                const TContactXmlSet::TContact* row = rowOf(at);
                if (!row) {
                    if (!set.Contacts.contains(at) && !run.Lenders.contains(at) && !asked.contains(at)) {
                        asked.insert(at);
                        missing << at;
                    }
                    break;
                }
                if (row->MailingIsOrg == 0 || chain.contains(row->MailingIsOrg)) break;
                at = row->MailingIsOrg;
            }
        }
        if (missing.isEmpty()) break;
        reads.Lenders(missing);
    }

    // Each contact's address: its own section's, or that of the company
    // it names, which may name another in turn; a chain that comes back to
    // a contact on it gives none. Org names the company the contact names.
    struct TFollowed {
        qint64 Owner = 0;   // the contact whose section holds the address; 0: none
        QString Org;
    };
    QHash<qint64, TFollowed> followed;
    TIdList ownersInSet, lendersToRead;
    QSet<qint64> listed;
    for (const qint64 id : ids) {
        TFollowed f;
        QSet<qint64> chain;
        for (qint64 at = id;;) {
            chain.insert(at);
            const TContactXmlSet::TContact* row = rowOf(at);
            if (!row) break;
            const qint64 lender = row->MailingIsOrg;
            if (lender == 0 && !row->Mailing.isEmpty()) {
                f.Owner = at;
                break;
            }
            if (lender == 0 || chain.contains(lender)) break;
            if (at == id) {
                const TContactXmlSet::TContact* company = rowOf(lender);
                f.Org = company ? company->FullName : QString();
            }
            at = lender;
        }
        if (f.Owner != 0 && !listed.contains(f.Owner)) {
            if (set.Contacts.contains(f.Owner)) {
                listed.insert(f.Owner);
                ownersInSet << f.Owner;
            } else if (!run.LenderFields.contains(f.Owner)) {
                listed.insert(f.Owner);
                lendersToRead << f.Owner;
            }
        }
        followed.insert(id, f);
    }
    QHash<qint64, QPair<QStringList, QStringList>> fields;
    reads.Fields(ownersInSet, fields);
    for (const qint64 id : lendersToRead) run.LenderFields.insert(id, {});
    reads.Fields(lendersToRead, run.LenderFields);

    for (const qint64 id : ids) {
        const TContactXmlSet::TContact* own = rowOf(id);
        if (!own) continue;
        const TFollowed& f = followed[id];
        TContactXmlSet::TMailing mailing;
        const QPair<QStringList, QStringList> none;
        const auto& address = f.Owner == 0                       ? none
                              : set.Contacts.contains(f.Owner) ? fields.value(f.Owner)
                                                               : run.LenderFields.value(f.Owner);
        if (!address.first.isEmpty()) {
            mailing.Names = address.first;
            mailing.Values = address.second;
            mailing.Section = rowOf(f.Owner)->Mailing;
            mailing.Org = f.Org;
        } else {
            // A choice that gives no address (a section without address
            // fields, a company without an address of its own) is the
            // contact's choice all the same: it goes as stored. The
            // company's choice stands over the section.
            if (own->MailingIsOrg != 0) {
                const TContactXmlSet::TContact* company = rowOf(own->MailingIsOrg);
                mailing.Org = company ? company->FullName : QString();
            }
            if (mailing.Org.isEmpty()) mailing.Section = own->Mailing;
            if (mailing.Section.isEmpty() && mailing.Org.isEmpty()) continue;
        }
        if (!mailing.Org.isEmpty()) mailing.OwnSection = own->Mailing;
        set.Mailing.insert(id, mailing);
    }
}

void TXmlDomCreator::AddContactOf(const TContactXmlSet& set, qint64 id, TXmlElementOut& out) {
    TContactXmlSource& source = Source();
    out.Open(L("Contact"));
    // The characters that XML cannot hold go; the contact says how many.
    qsizetype takenOut = 0;
    const auto text = [&takenOut](const QString& value) -> const QString& {
        takenOut += NonXmlCharCount(value);
        return value;
    };
    static const TContactXmlSet::TContact kNoRow;
    const auto found = set.Contacts.constFind(id);
    const TContactXmlSet::TContact& row = found == set.Contacts.cend() ? kNoRow : *found;
    out.Attribute(L("Name"), text(row.FullName));
    out.Attribute(L("IsCompany"), row.IsCompany);
    const bool person = row.IsCompany == u"0";
    if (person) {
        out.Attribute(L("GivenName"), text(row.GivenName));
        out.Attribute(L("Surname"), text(row.Surname));
        out.Attribute(L("MidName"), text(row.MidName));
        out.Attribute(L("Title"), text(row.Title));
    }
    if (Options.Links && (person || source.CompanyIds)) out.Attribute(L("ID"), QString::number(id));
    // The working regions, where the contact is not in the first alone
    // (a new contact's default in both layouts).
    if (!row.LevelBit.isNull() && row.LevelBit.toLongLong() != 1)
        out.Attribute(L(kLevelBitAttribute), QString::number(row.LevelBit.toLongLong()));
    if (!text(row.Notes).isEmpty()) {
        out.Open(L("Notes"));
        out.Text(row.Notes);
        out.Close();
    }
    takenOut += AddSections(out, set.Sections.value(id));
    if (Options.MailMerge)
        if (const auto mailing = set.Mailing.constFind(id); mailing != set.Mailing.cend()) AddMailMergeOf(out, *mailing);
    if (Options.Links) takenOut += AddLinks(out, set, id);
    if (Options.Categories) takenOut += AddCategories(out, set, id);
    out.Close();
    if (takenOut > 0) out.TopAttribute(L(kTakenOutAttribute), QString::number(takenOut));
}

QString TXmlDomCreator::ActionOf(const QString& fieldName) {
    if (!run_) return Source().FieldAction(fieldName);
    const auto known = run_->Actions.constFind(fieldName);
    if (known != run_->Actions.cend()) return *known;
    return *run_->Actions.insert(fieldName, Source().FieldAction(fieldName));
}

namespace {

// An element with a text, none for an empty one.
void TextElement(TXmlElementOut& out, const char* name, const QString& text) {
    out.Open(L(name));
    out.Text(text);
    out.Close();
}

} // namespace

qsizetype TXmlDomCreator::AddSections(TXmlElementOut& out, const QList<TContactXmlSet::TSectionRow>& rows) {
    TContactXmlSource& source = Source();
    const bool lookUp = Options.ActionType || Options.LinkedPhoto;
    qsizetype takenOut = 0;
    out.Open(L("Sections"));
    for (qsizetype first = 0, end = 0; first < rows.size(); first = end) {
        // A section per key where the layout gives one, else consecutive
        // sections of one name form one element; the first row always opens
        // one, even for a section without a name.
        const TContactXmlSet::TSectionRow& head = rows[first];
        for (end = first + 1; end < rows.size(); ++end)
            if (source.SectionKeys ? rows[end].Key != head.Key : rows[end].Name != head.Name) break;
        takenOut += NonXmlCharCount(head.Name) + NonXmlCharCount(head.Memo);
        out.Open(L("Section"));
        out.Attribute(L("Name"), head.Name);
        if (source.SectionNotesFirst && !head.Memo.isEmpty()) TextElement(out, "Notes", head.Memo);
        out.Open(L("Fields"));
        for (qsizetype r = first; r < end; ++r) {
            const TContactXmlSet::TSectionRow& row = rows[r];
            // Every field that holds a value, one without a name too (the row of
            // a section without fields holds neither).
            if (row.FieldName.isEmpty() && row.FieldValue.isEmpty()) continue;
            takenOut += NonXmlCharCount(row.FieldName) + NonXmlCharCount(row.FieldValue);
            out.Open(L("Field"));
            out.Attribute(L("Name"), row.FieldName);
            out.Attribute(L("Value"), row.FieldValue);
            if (lookUp) {
                const QString action = ActionOf(row.FieldName);
                if (Options.ActionType) out.Attribute(L("Action"), action);
                if (Options.LinkedPhoto && action == u"image" && !row.FieldValue.isEmpty())
                    AddFieldPhoto(out, row.FieldValue);
            }
            out.Close();
        }
        out.Close();
        if (!source.SectionNotesFirst && !head.Memo.isEmpty()) TextElement(out, "Notes", head.Memo);
        out.Close();
    }
    out.Close();
    return takenOut;
}

void TXmlDomCreator::AddFieldPhoto(TXmlElementOut& out, const QString& value) {
    // The file the value names: the value itself, else a name inside the
    // folder for linked files; none for a web address.
    if (value.left(7).toLower() == QStringLiteral("http://")) return;
    QString path;
    if (IsFileName(value)) {
        path = value;
    } else {
        const QString folder = QDir::cleanPath(Source().FilesFolder());
        const QString inFolder = QDir::cleanPath(folder + u'/' + value);
        // A name that climbs out of the folder names no linked file.
        if (!folder.isEmpty() && inFolder.startsWith(folder + u'/') && IsFileName(inFolder)) path = inFolder;
    }
    if (path.isEmpty()) return;
    const std::optional<QByteArray> bytes = TBase64ForBinary::ReadEmbeddableFile(path, MaxEmbeddedSize);
    if (!bytes) return;
    out.Attribute(L("Encoding"), u"BASE64");
    out.Attribute(L("FileType"), TBase64ForBinary::GetFileType(path));
    out.Text(TBase64ForBinary::EncodeBytes(*bytes));
}

qsizetype TXmlDomCreator::AddLinks(TXmlElementOut& out, const TContactXmlSet& set, qint64 id) {
    // The names of the linked contacts are theirs and counted where they
    // are written as contacts; the names of the relationships are this one's.
    qsizetype takenOut = 0;
    if (const auto companies = set.Companies.constFind(id); companies != set.Companies.cend()) {
        out.Open(L("Companies"));
        for (const TContactXmlSet::TLink& link : *companies) {
            takenOut += NonXmlCharCount(link.Relat);
            out.Open(L("Company"));
            out.Attribute(L("Name"), link.FullName);
            out.Attribute(L("Relat"), link.Relat);
            out.Attribute(L("ID"), link.Id);
            out.Close();
        }
        out.Close();
    }
    if (const auto persons = set.Persons.constFind(id); persons != set.Persons.cend()) {
        out.Open(L("Contacts"));
        for (const TContactXmlSet::TLink& link : *persons) {
            takenOut += NonXmlCharCount(link.Relat);
            out.Open(L("Contact"));
            out.Attribute(L("Name"), link.FullName);
            out.Attribute(L("Relat"), link.Relat);
            out.Attribute(L("GivenName"), link.GivenName);
            out.Attribute(L("Surname"), link.Surname);
            out.Attribute(L("MidName"), link.MidName);
            out.Attribute(L("ID"), link.Id);
            out.Close();
        }
        out.Close();
    }
    return takenOut;
}

qsizetype TXmlDomCreator::AddCategories(TXmlElementOut& out, const TContactXmlSet& set, qint64 id) {
    const auto categories = set.Categories.constFind(id);
    if (categories == set.Categories.cend()) return 0;
    qsizetype takenOut = 0;
    out.Open(L("Categories"));
    for (const auto& [categoryId, path] : *categories) {
        takenOut += NonXmlCharCount(path);
        out.Open(L("Category"));
        out.Attribute(L("Name"), path);
        out.Attribute(L("ID"), QString::number(categoryId));
        out.Close();
    }
    out.Close();
    return takenOut;
}

void TXmlDomCreator::AddSettings() {
    if (!Options.Settings) return;
    TContactXmlSource& source = Source();
    TXmlNode settings = document_->DocumentElement().AppendElement(QStringLiteral("Settings"));
    source.AddPredefinedFields(settings.AppendElement(QStringLiteral("PredefinedFields")));
    {
        TXmlNode list = settings.AppendElement(QStringLiteral("PredefinedSections"));
        const auto rows = source.PredefinedSections();
        TXmlNode section;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString name = rows->FieldByName(QStringLiteral("SectionName")).AsString();
            if (!section || section.Attribute(QStringLiteral("Name")) != name)
                section = list.AppendElement(QStringLiteral("Section")).SetAttribute(QStringLiteral("Name"), name);
            section.AppendElement(QStringLiteral("Field"))
                .SetAttribute(QStringLiteral("Name"), rows->FieldByName(QStringLiteral("FieldName")).AsString())
                .SetAttribute(QStringLiteral("Order"), rows->FieldByName(QStringLiteral("OrderNo")).AsString());
        }
    }
    AddCategoryTree(false, settings.AppendElement(QStringLiteral("CategoriesPeople")));
    AddCategoryTree(true, settings.AppendElement(QStringLiteral("CategoriesCompanies")));
    source.AddPreference(*document_, settings.AppendElement(QStringLiteral("Preference")));
    TXmlNode layouts = settings.AppendElement(QStringLiteral("Layouts"));
    const auto rows = source.Layouts();
    for (rows->First(); !rows->Eof(); rows->Next())
        layouts.AppendElement(QStringLiteral("Layout"))
            .SetAttribute(QStringLiteral("Name"), rows->FieldByName(QStringLiteral("Name")).AsString())
            .AppendCDataText(rows->FieldByName(QStringLiteral("Profile")).AsString());
    const QString labels = source.LabelGroups();
    if (!labels.isEmpty()) settings.AppendElement(QString::fromLatin1(kLabelsElement)).AppendCDataText(labels);
}

void TXmlDomCreator::AddMyself() {
    if (MyselfId <= 0) return;
    ContactsNode = document_->DocumentElement().AppendElement(QStringLiteral("Myself"));
    AddContact(MyselfId);
}

void TXmlDomCreator::AddCategoryTree(bool isCompany, TXmlNode parent) { AddCategoryLevel(isCompany, 0, parent, 0); }

void TXmlDomCreator::AddCategoryLevel(bool isCompany, qint64 parentId, TXmlNode parent, int depth) {
    // A parent chain that loops ends the walk instead of recursing forever.
    if (depth > kMaxCategoryDepth) return;
    TContactXmlSource& source = Source();
    source.ForEachChildCategory(parentId, isCompany, [&](qint64 id, const QString& name) {
        // A category without a name is written too, with what is under it.
        TXmlNode category =
            parent.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), name);
        if (Options.Links && source.CategoryTreeIds) category.SetAttribute(QStringLiteral("ID"), QString::number(id));
        if (const qsizetype takenOut = NonXmlCharCount(name))
            category.SetAttribute(QString::fromLatin1(kTakenOutAttribute), QString::number(takenOut));
        if (id != parentId) AddCategoryLevel(isCompany, id, category, depth + 1);
    });
}

void TXmlDomCreator::AddMailMerge(TXmlNode contactNode, qint64 id) {
    const TRunScope run(*this);
    TContactXmlSet set;
    ForRows(Source().Statements.Contacts, {id},
            [&](const QVector<QVariant>& row) { set.Contacts.insert(row[0].toLongLong(), ContactOf(row)); });
    ReadMailing({id}, set, SetReads());
    if (const auto mailing = set.Mailing.constFind(id); mailing != set.Mailing.cend()) {
        TXmlNodeOut out(contactNode);
        AddMailMergeOf(out, *mailing);
    }
}

void TXmlDomCreator::AddMailMergeOf(TXmlElementOut& out, const TContactXmlSet::TMailing& mailing) {
    out.Open(L("MailMerge"));
    if (!mailing.Org.isEmpty()) TextElement(out, "org", mailing.Org);
    if (!mailing.Section.isEmpty()) TextElement(out, "Section", mailing.Section);
    for (qsizetype i = 0; i < mailing.Names.size() && i < mailing.Values.size(); ++i) {
        out.Open(L("Field"));
        out.Attribute(L("Name"), mailing.Names[i]);
        out.Attribute(L("Value"), mailing.Values[i]);
        out.Close();
    }
    if (!mailing.OwnSection.isEmpty()) TextElement(out, kOwnSectionElement, mailing.OwnSection);
    out.Close();
}

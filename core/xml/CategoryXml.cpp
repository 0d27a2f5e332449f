/*
 * Writes a category tree of the book as nested XML elements and merges such a file back by name,
 * adding what is missing. Export and import both walk depth first from parent id 0, and the import
 * commits each new category before it goes to the children. Beside that walk, one helper makes up
 * names for nameless categories and gathers the notes shown at the end, and another indexes a
 * file's tree by its ids, so that siblings of one name can be kept apart. Arrays of two hold the
 * people's tree at index 0 and the companies' at 1.
 */
#include "xml/CategoryXml.h"

#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/Trim.h"
#include "data/CategoryStore.h"
#include "data/IntfContactSink.h"
#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"

#include <QSet>
#include <QStringList>

TXmlCategories::TXmlCategories() { NewDocument(); }

IContactSink& TXmlCategories::Sink() const {
    if (!Sink_) throw EAppError(QStringLiteral("The category XML has no data module"));
    return *Sink_;
}

void TXmlCategories::NewDocument() {
    document_ = TXmlDocument();
    document_.SetDocumentElement(document_.CreateElement(QStringLiteral("VelmoraCategories")));
}

void TXmlCategories::ExportCategories(bool isCompany) {
    TXmlNode root = document_.DocumentElement();
    // The import reads this attribute back to choose the tree, so the file itself says which one
    // it holds.
    root.SetAttribute(QStringLiteral("Iscompany"), isCompany ? QStringLiteral("1") : QStringLiteral("0"));
    TXmlNode top = root.AppendElement(QStringLiteral("Category"))
                       .SetAttribute(QStringLiteral("Name"), TranslateText(QStringLiteral("All")));
    // The top has ID 0 because the book's uppermost categories have 0 as their parent id.
    if (CategoryIds) top.SetAttribute(QStringLiteral("ID"), QStringLiteral("0"));
    AddChildren(top, 0, isCompany);
}

void TXmlCategories::AddChildren(TXmlNode node, qint64 parentId, bool isCompany) {
    TXmlNode list;
    Sink().ForEachChildCategory(parentId, isCompany, [&](qint64 id, const QString& name) {
        // The list element is made at the first child, so a category without children gets no
        // empty Categories element.
        if (!list) list = node.AppendElement(QStringLiteral("Categories"));
        TXmlNode child = list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), name);
        if (CategoryIds) child.SetAttribute(QStringLiteral("ID"), QString::number(id));
        // The recursion runs inside the sink's callback, so ForEachChildCategory has to bear being
        // called again before it returns.
        AddChildren(child, id, isCompany);
    });
}

int TXmlCategories::SaveToFile(const QString& fileName) const {
    try {
        document_.SaveToFile(fileName, true);
        return 0;
    } catch (...) {
        return 1;
    }
}

// When parsing raises, the assignment does not happen and the document held before stays in place.
void TXmlCategories::LoadFromFile(const QString& fileName) { document_ = TXmlDocument::ParseFile(fileName); }

void TXmlCategories::ImportCategories() {
    Summary_.clear();
    // The made names and counts belong to one import; without this reset a second import would go
    // on counting from the first and repeat its notes.
    nameless_.Clear();
    takenOut_ = 0;
    const TXmlNode root = document_.DocumentElement();
    const TXmlNode top = root.FirstChild(QStringLiteral("Category"));
    if (!top) return;
    // Exactly "1" selects the companies' tree; with any other value the file is imported as the
    // people's.
    IsCompany = root.Attribute(QStringLiteral("Iscompany")) == QStringLiteral("1");
    // The top stands for the tree itself and is never stored.
    int order = 0;
    ImportChildren(top, 0, QString(), order);
    // The notes are gathered after the walk, when the counts are final, and shown as one message.
    QStringList notes = nameless_.Notes();
    if (takenOut_ > 0) notes << TakenOutOfCategoryNamesNote(takenOut_);
    if (notes.isEmpty()) return;
    Summary_ = notes.join(u' ');
    ShowMessageDlg(Summary_, TMsgDlgType::mtInformation, mbOK);
}

QString TXmlCategories::NamelessCategoriesNote(int people, int companies) {
    QStringList trees;
    // A tree with a count of 0 is not named: 2 and 1 give "2 in the people's tree and 1 in the
    // companies' tree", 2 and 0 just the first half.
    if (people > 0) trees << TranslateText(QStringLiteral("%1 in the people's tree")).arg(people);
    if (companies > 0) trees << TranslateText(QStringLiteral("%1 in the companies' tree")).arg(companies);
    return TranslateText(QStringLiteral("Categories without a name that hold neither contacts nor categories are not "
                                        "made: %1 of the file were left out."))
        .arg(trees.join(TranslateText(QStringLiteral(" and "))));
}

QString TXmlCategories::TakenOutOfCategoryNamesNote(qsizetype count) {
    return TranslateText(QStringLiteral("%1 control character(s) were taken out of the names of the file's category "
                                        "trees."))
        .arg(count);
}

QString TXmlCategories::StoredCategoryName(const QString& name, qsizetype& TakenOut) {
    QString stored;
    stored.reserve(name.size());
    for (const QChar c : name) {
        // Tabs and line breaks fall below 0x20 too: "Fri", a tab and "ends" become "Friends".
        // TakenOut is added to and never reset here, so a caller can total many names.
        if (c.unicode() < 0x20) ++TakenOut;
        else stored += c;
    }
    return stored;
}

void TXmlCategories::ImportChildren(TXmlNode node, qint64 parentId, const QString& path, int& order) {
    // The recursion ends at a category without a Categories element, where the loop finds no
    // children.
    for (const TXmlNode child : node.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category"))) {
        QString name = StoredCategoryName(child.Attribute(QStringLiteral("Name")), takenOut_);
        if (TCategoryStore::IsNoCategoryName(name)) {
            // A file of categories holds no contacts: one without a name
            // is made only when categories are under it.
            if (child.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category")).isEmpty()) {
                nameless_.LeftOut(IsCompany);
                continue;
            }
            // No source id is passed, so nameless siblings share one made name: the first is
            // created and the next one finds it and adds its children there.
            name = nameless_.NameUnder(IsCompany, parentId, path);
        }
        // The order number advances for imported categories alone; those left out above leave no
        // gap.
        ImportNode(child, name, order++, parentId, path);
    }
}

void TXmlCategories::ImportNode(TXmlNode node, const QString& name, int orderNo, qint64 parentId,
                                const QString& path) {
    // Fetched outside the try, so a missing data module ends the import with its error instead of
    // being shown category by category.
    IContactSink& sink = Sink();
    try {
        qint64 id = 0;
        {
            // The guard's block closes before the children are imported, so each category has a
            // transaction of its own and a failure further down does not undo its parent. If the
            // category already exists, nothing is written and no commit is needed.
            TTransactionGuard guard(sink.Connection());
            if (!sink.FindCategory(name, IsCompany, parentId, id)) {
                id = sink.FindOrInsertCategory(name, IsCompany, parentId, orderNo);
                guard.Commit();
            }
        }
        int order = 0;
        // The path grows by one name per level, "Friends" and then "Friends/Close". A category
        // that fails below is caught in its own call, so here the loop goes on with its siblings.
        ImportChildren(node, id, (path.isEmpty() ? QString() : path + u'/') + name, order);
    } catch (const Exception& e) {
        // The guard has rolled the node's own transaction back.
        if (ErrorIsDuplicate(e))
            ShowMessageDlg(TranslateText(QStringLiteral("Better not to have duplicated category name of the same level.")),
                           TMsgDlgType::mtWarning, mbOK);
        else
            ReportFailure(e, QStringLiteral(" while adding category."));
    }
}

// ---- Categories without a name

QString TNamelessCategories::NameUnder(bool isCompany, qint64 parentId, const QString& parentPath, qint64 sourceId) {
    const int tree = isCompany ? 1 : 0;
    // The key is tree, parent and, if given, source id: people's parent 7 gives "0:7", with source
    // id 12 "0:7#12". Asking again with the same key returns the name made before, without a new
    // number or a second path in the notes.
    QString key = QString::number(tree) + u':' + QString::number(parentId);
    if (sourceId >= 0) key += u'#' + QString::number(sourceId);
    if (const auto found = names_.constFind(key); found != names_.constEnd()) return *found;
    const QString name = QStringLiteral("No name %1").arg(next_[tree]++);
    names_.insert(key, name);
    made_[tree] << (parentPath.isEmpty() ? QString() : parentPath + u'/') + name;
    return name;
}

void TNamelessCategories::Renumbered(bool isCompany, const QString& path) {
    QStringList& paths = renumbered_[isCompany ? 1 : 0];
    if (!paths.contains(path)) paths << path;
}

namespace {
// "a in the people's tree; b in the companies' tree"
QString PathsOfTrees(const QStringList (&paths)[2]) {
    QStringList named;
    for (const QString& path : paths[0]) named << TranslateText(QStringLiteral("%1 in the people's tree")).arg(QuotedValue(path));
    for (const QString& path : paths[1])
        named << TranslateText(QStringLiteral("%1 in the companies' tree")).arg(QuotedValue(path));
    return BoundedMessage(named.join(QStringLiteral("; ")));
}
} // namespace

QStringList TNamelessCategories::Notes() const {
    QStringList notes;
    // Each note appears only when it has something to tell. The import of TXmlCategories never
    // calls Renumbered, so the second one stays out there.
    if (!made_[0].isEmpty() || !made_[1].isEmpty())
        notes << TranslateText(QStringLiteral("Categories without a name that hold contacts or categories were made "
                                              "under a name: %1."))
                     .arg(PathsOfTrees(made_));
    if (!renumbered_[0].isEmpty() || !renumbered_[1].isEmpty())
        notes << TranslateText(QStringLiteral("Categories that the file names twice under one parent were kept "
                                              "apart, the later ones under a number: %1."))
                     .arg(PathsOfTrees(renumbered_));
    if (leftOut_[0] + leftOut_[1] > 0) notes << TXmlCategories::NamelessCategoriesNote(leftOut_[0], leftOut_[1]);
    return notes;
}

// ---- A file's trees by their ids

namespace {
// The longest category name the books hold.
constexpr qsizetype kCategoryNameChars = 100;
} // namespace

qint64 TFileCategoryTrees::SourceIdOf(const TXmlNode& element) {
    bool ok = false;
    const qint64 id = element.Attribute(QStringLiteral("ID")).trimmed().toLongLong(&ok);
    // Negative ids are turned into -1 as well, so a caller needs to test only for a value below 0.
    // " 12 " gives 12, "-5" and "abc" give -1.
    return ok && id >= 0 ? id : -1;
}

void TFileCategoryTrees::Read(bool isCompany, const TXmlNode& parent) {
    const int tree = isCompany ? 1 : 0;
    byId_[tree].clear();
    // The nodes of both trees share one vector; this marks where the present tree begins, so that
    // it alone can be dropped at the end.
    const std::size_t first = nodes_.size();
    bool idsRepeat = false;
    // Depth first, each level's siblings numbered before the level below.
    std::function<void(const TXmlNode&, int)> level = [&](const TXmlNode& element, int parentIndex) {
        // The children are taken without asking for a tag name: categories are expected directly
        // under their parent, not inside the Categories lists that TXmlCategories writes.
        const QVector<TXmlNode> children = element.Children();
        QSet<QString> used;
        QList<int> indexes;
        for (const TXmlNode& child : children) {
            qsizetype ignored = 0;
            QString name = TXmlCategories::StoredCategoryName(child.Attribute(QStringLiteral("Name")), ignored);
            name = TCategoryStore::IsNoCategoryName(name) ? QString() : name.trimmed();
            if (!name.isEmpty()) used.insert(name);
            TNode node;
            node.SourceId = SourceIdOf(child);
            node.FileName = node.Name = name;
            node.Parent = parentIndex;
            if (node.SourceId >= 0 && byId_[tree].contains(node.SourceId)) idsRepeat = true;
            // The size before push_back is the index the node is about to get, so this has to come
            // before the push.
            if (node.SourceId >= 0) byId_[tree].insert(node.SourceId, int(nodes_.size()));
            indexes << int(nodes_.size());
            nodes_.push_back(node);
        }
        // A name met again under another id is numbered; the numbers skip
        // every name of the siblings and those given before.
        QHash<QString, QSet<qint64>> idsOfName;
        // With "Close" (id 5), "Close" (id 9) and "Close 2" (id 11), the first keeps its name, the
        // second finds "Close 2" taken and becomes "Close 3", and the third stays as it is.
        for (const int index : std::as_const(indexes)) {
            TNode& node = nodes_[std::size_t(index)];
            if (node.Name.isEmpty() || node.SourceId < 0) continue;
            QSet<qint64>& ids = idsOfName[node.Name];
            const bool repeated = !ids.isEmpty() && !ids.contains(node.SourceId);
            ids.insert(node.SourceId);
            if (!repeated) continue;
            for (int k = 2;; ++k) {
                const QString suffix = QStringLiteral(" %1").arg(k);
                // The name is shortened to make room for the suffix: 100 characters are cut to 98
                // before " 2" is added.
                const QString numbered = CutToChars(node.Name, kCategoryNameChars - suffix.size()).trimmed() + suffix;
                if (used.contains(numbered)) continue;
                used.insert(numbered);
                node.Name = numbered;
                node.Renumbered = true;
                break;
            }
        }
        // Going down only now keeps the node references above valid, as the recursion appends to
        // nodes_ and may move it.
        for (qsizetype i = 0; i < children.size(); ++i) level(children[i], indexes[i]);
    };
    level(parent, -1);
    // After the drop below, Of returns null for this tree's ids, which is how callers learn to go
    // by names.
    if (!idsRepeat) return;
    // Ids that repeat tell nothing apart: the tree goes by its names.
    byId_[tree].clear();
    nodes_.resize(first);
}

const TFileCategoryTrees::TNode* TFileCategoryTrees::Of(bool isCompany, qint64 sourceId) const {
    if (sourceId < 0) return nullptr;
    const auto found = byId_[isCompany ? 1 : 0].constFind(sourceId);
    // The pointer leads into nodes_, so it must not be kept across a later Read or Clear.
    return found == byId_[isCompany ? 1 : 0].constEnd() ? nullptr : &nodes_[std::size_t(*found)];
}

QList<const TFileCategoryTrees::TNode*> TFileCategoryTrees::Chain(const TNode* node) const {
    QList<const TNode*> chain;
    // A parent index always lies before its child's, so the walk ends.
    for (; node; node = node->Parent < 0 ? nullptr : &nodes_[std::size_t(node->Parent)]) chain.prepend(node);
    return chain;
}

#include "xml/CategoryXml.h"

#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/CategoryStore.h"
#include "data/IntfContactSink.h"
#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"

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
    root.SetAttribute(QStringLiteral("Iscompany"), isCompany ? QStringLiteral("1") : QStringLiteral("0"));
    TXmlNode top = root.AppendElement(QStringLiteral("Category"))
                       .SetAttribute(QStringLiteral("Name"), TranslateText(QStringLiteral("All")));
    if (CategoryIds) top.SetAttribute(QStringLiteral("ID"), QStringLiteral("0"));
    AddChildren(top, 0, isCompany);
}

void TXmlCategories::AddChildren(TXmlNode node, qint64 parentId, bool isCompany) {
    TXmlNode list;
    Sink().ForEachChildCategory(parentId, isCompany, [&](qint64 id, const QString& name) {
        if (!list) list = node.AppendElement(QStringLiteral("Categories"));
        TXmlNode child = list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), name);
        if (CategoryIds) child.SetAttribute(QStringLiteral("ID"), QString::number(id));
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

void TXmlCategories::LoadFromFile(const QString& fileName) { document_ = TXmlDocument::ParseFile(fileName); }

void TXmlCategories::ImportCategories() {
    Summary_.clear();
    nameless_.Clear();
    takenOut_ = 0;
    const TXmlNode root = document_.DocumentElement();
    const TXmlNode top = root.FirstChild(QStringLiteral("Category"));
    if (!top) return;
    IsCompany = root.Attribute(QStringLiteral("Iscompany")) == QStringLiteral("1");
    // The top stands for the tree itself and is never stored.
    int order = 0;
    ImportChildren(top, 0, QString(), order);
    QStringList notes = nameless_.Notes();
    if (takenOut_ > 0) notes << TakenOutOfCategoryNamesNote(takenOut_);
    if (notes.isEmpty()) return;
    Summary_ = notes.join(u' ');
    ShowMessageDlg(Summary_, TMsgDlgType::mtInformation, mbOK);
}

QString TXmlCategories::NamelessCategoriesNote(int people, int companies) {
    QStringList trees;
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
        if (c.unicode() < 0x20) ++TakenOut;
        else stored += c;
    }
    return stored;
}

void TXmlCategories::ImportChildren(TXmlNode node, qint64 parentId, const QString& path, int& order) {
    for (const TXmlNode child : node.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category"))) {
        QString name = StoredCategoryName(child.Attribute(QStringLiteral("Name")), takenOut_);
        if (TCategoryStore::IsNoCategoryName(name)) {
            // A file of categories holds no contacts: one without a name
            // is made only when categories are under it.
            if (child.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category")).isEmpty()) {
                nameless_.LeftOut(IsCompany);
                continue;
            }
            name = nameless_.NameUnder(IsCompany, parentId, path);
        }
        ImportNode(child, name, order++, parentId, path);
    }
}

void TXmlCategories::ImportNode(TXmlNode node, const QString& name, int orderNo, qint64 parentId,
                                const QString& path) {
    IContactSink& sink = Sink();
    try {
        qint64 id = 0;
        {
            TTransactionGuard guard(sink.Connection());
            if (!sink.FindCategory(name, IsCompany, parentId, id)) {
                id = sink.FindOrInsertCategory(name, IsCompany, parentId, orderNo);
                guard.Commit();
            }
        }
        int order = 0;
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

QString TNamelessCategories::NameUnder(bool isCompany, qint64 parentId, const QString& parentPath) {
    const int tree = isCompany ? 1 : 0;
    const QString key = QString::number(tree) + u':' + QString::number(parentId);
    if (const auto found = names_.constFind(key); found != names_.constEnd()) return *found;
    const QString name = QStringLiteral("No name %1").arg(next_[tree]++);
    names_.insert(key, name);
    made_[tree] << (parentPath.isEmpty() ? QString() : parentPath + u'/') + name;
    return name;
}

QStringList TNamelessCategories::Notes() const {
    QStringList notes;
    QStringList made;
    for (const QString& path : made_[0]) made << TranslateText(QStringLiteral("%1 in the people's tree")).arg(QuotedValue(path));
    for (const QString& path : made_[1])
        made << TranslateText(QStringLiteral("%1 in the companies' tree")).arg(QuotedValue(path));
    if (!made.isEmpty())
        notes << TranslateText(QStringLiteral("Categories without a name that hold contacts or categories were made "
                                              "under a name: %1."))
                     .arg(BoundedMessage(made.join(QStringLiteral("; "))));
    if (leftOut_[0] + leftOut_[1] > 0) notes << TXmlCategories::NamelessCategoriesNote(leftOut_[0], leftOut_[1]);
    return notes;
}

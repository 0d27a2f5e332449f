#include "xml/CategoryXml.h"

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
    const TXmlNode root = document_.DocumentElement();
    const TXmlNode top = root.FirstChild(QStringLiteral("Category"));
    if (!top) return;
    IsCompany = root.Attribute(QStringLiteral("Iscompany")) == QStringLiteral("1");
    // The top stands for the tree itself and is never stored.
    int order = 0, nameless = 0;
    ImportChildren(top, 0, order, nameless);
    if (nameless == 0) return;
    Summary_ = IsCompany ? NamelessCategoriesNote(0, nameless) : NamelessCategoriesNote(nameless, 0);
    ShowMessageDlg(Summary_, TMsgDlgType::mtInformation, mbOK);
}

QString TXmlCategories::NamelessCategoriesNote(int people, int companies) {
    QStringList trees;
    if (people > 0) trees << TranslateText(QStringLiteral("%1 in the people's tree")).arg(people);
    if (companies > 0) trees << TranslateText(QStringLiteral("%1 in the companies' tree")).arg(companies);
    return TranslateText(QStringLiteral("Categories without a name are not made: %1 of the file were left out, and "
                                        "the categories under them went one level up."))
        .arg(trees.join(TranslateText(QStringLiteral(" and "))));
}

void TXmlCategories::ImportChildren(TXmlNode node, qint64 parentId, int& order, int& nameless) {
    for (const TXmlNode child : node.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category"))) {
        // As an empty part of a path: its children take its place.
        if (TCategoryStore::IsNoCategoryName(child.Attribute(QStringLiteral("Name")))) {
            ++nameless;
            ImportChildren(child, parentId, order, nameless);
            continue;
        }
        ImportNode(child, order++, parentId, nameless);
    }
}

void TXmlCategories::ImportNode(TXmlNode node, int orderNo, qint64 parentId, int& nameless) {
    IContactSink& sink = Sink();
    try {
        qint64 id = 0;
        {
            TTransactionGuard guard(sink.Connection());
            const QString name = node.Attribute(QStringLiteral("Name"));
            if (!sink.FindCategory(name, IsCompany, parentId, id)) {
                id = sink.FindOrInsertCategory(name, IsCompany, parentId, orderNo);
                guard.Commit();
            }
        }
        int order = 0;
        ImportChildren(node, id, order, nameless);
    } catch (const Exception& e) {
        // The guard has rolled the node's own transaction back.
        if (ErrorIsDuplicate(e))
            ShowMessageDlg(TranslateText(QStringLiteral("Better not to have duplicated category name of the same level.")),
                           TMsgDlgType::mtWarning, mbOK);
        else
            ReportFailure(e, QStringLiteral(" while adding category."));
    }
}

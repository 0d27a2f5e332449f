#pragma once
// One category tree (persons or companies) as an XML file, and back. An
// import adds only the categories that are missing and never changes or
// removes one.
//
//   TXmlCategories xml;  xml.SetContactSink(&sink);
//   xml.NewDocument();  xml.ExportCategories(true);  if (xml.SaveToFile(path) != 0) report();
//   xml.LoadFromFile(path);  xml.ImportCategories();

#include "base/XmlDom.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class IContactSink;

// Categories without a name, as an old book's tree may hold them. One that
// holds contacts or categories is made under a name of its own, as a
// contact without a name is: "No name 1", "No name 2", ..., counted per tree
// through one import, so that the tree of a file and every contact's path
// through it reach the same category. One that holds nothing is left out.
// It also keeps what the notes say of the categories that a file's tree
// names twice under one parent and that were kept apart under a number
// (TFileCategoryTrees).
class TNamelessCategories {
public:
    // The name of the category without a name under parentId, made up the
    // first time it is asked for; parentPath ("Friends/Close", empty at the
    // top) is what the summary names it by. Siblings without a name that a
    // file tells apart by their ids (sourceId, -1 for none) get a name each;
    // those without ids share one.
    QString NameUnder(bool isCompany, qint64 parentId, const QString& parentPath, qint64 sourceId = -1);
    void LeftOut(bool isCompany) { ++leftOut_[isCompany ? 1 : 0]; }
    // A category stored under the numbered name at path (a repeated name
    // of the file kept apart), for the notes; each path once.
    void Renumbered(bool isCompany, const QString& path);
    // The notes on the categories made, renumbered and left out; empty when
    // the import met none.
    QStringList Notes() const;
    void Clear() { *this = TNamelessCategories(); }

private:
    QHash<QString, QString> names_;   // tree, parent id and source id -> made name
    int next_[2] = {1, 1};
    QStringList made_[2];             // paths of the made categories
    QStringList renumbered_[2];       // paths of the renumbered ones
    int leftOut_[2] = {0, 0};
};

// The category trees of a file whose categories carry their ids (the
// current edition's export with links, and the migration's): which
// category each id is, and the name it is stored under. Siblings of one
// name under other ids are other categories, which an import by name would
// merge, their contacts with them: the first in the file keeps the name,
// each later one takes the smallest "Name k" (k from 2) that no sibling of
// the file is named and that fits the column; siblings without a name are
// told apart by their ids (TNamelessCategories::NameUnder). The names
// depend on the file alone, so that importing it again reaches the same
// categories. A tree without ids, or in which an id repeats, is left to
// the names, as before.
class TFileCategoryTrees {
public:
    struct TNode {
        qint64 SourceId = -1;
        QString FileName;         // as the file names it (control characters out, trimmed); empty for none
        QString Name;             // as it is stored: FileName, or the number given to a repeated name
        bool Renumbered = false;  // Name is a number given to a repeated name
        int Parent = -1;          // index in Nodes(); -1 at the top
    };

    // Reads the Category elements under parent (to any depth) as the tree of isCompany.
    void Read(bool isCompany, const TXmlNode& parent);
    void Clear() { *this = TFileCategoryTrees(); }
    // The category of sourceId in that tree; none when the tree has no such id.
    const TNode* Of(bool isCompany, qint64 sourceId) const;
    // The categories from the top down to node.
    QList<const TNode*> Chain(const TNode* node) const;
    // The id an element carries; -1 when none or not a number.
    static qint64 SourceIdOf(const TXmlNode& element);

private:
    std::vector<TNode> nodes_;
    QHash<qint64, int> byId_[2];
};

class TXmlCategories {
public:
    TXmlCategories();

    // The book the trees are read from and written into (not owned).
    void SetContactSink(IContactSink* sink) { Sink_ = sink; }
    // An empty document with the document element VelmoraCategories.
    void NewDocument();
    void ExportCategories(bool isCompany);
    // 0 when written, 1 when anything failed; nothing is raised.
    int SaveToFile(const QString& fileName) const;
    // Raises EXmlError when the file cannot be read or is not well-formed.
    void LoadFromFile(const QString& fileName);
    // Failures are shown per category; the other branches go on. A category
    // without a name that holds categories is made under a made name
    // (TNamelessCategories), one that holds none is left out, and a note
    // says so.
    void ImportCategories();
    // The note the last import showed (empty when none).
    const QString& Summary() const { return Summary_; }
    // The note on so many nameless categories left out of the people's tree
    // and of the companies' tree, naming the trees that had any.
    static QString NamelessCategoriesNote(int people, int companies);
    // A category name as the tree stores it: the C0 control characters,
    // which a path would take for ends of names, are taken out (DEL and the
    // rest stay); TakenOut counts them.
    static QString StoredCategoryName(const QString& name, qsizetype& TakenOut);
    // "N control character(s) were taken out of the names of the file's category trees."
    static QString TakenOutOfCategoryNamesNote(qsizetype count);

    TXmlDocument& Document() { return document_; }

    // Whether the export gives each category its ID (the legacy edition's files carry none).
    bool CategoryIds = true;

private:
    IContactSink& Sink() const;
    void AddChildren(TXmlNode node, qint64 parentId, bool isCompany);
    // The children of node's Categories under parentId, numbered from order on.
    void ImportChildren(TXmlNode node, qint64 parentId, const QString& path, int& order);
    void ImportNode(TXmlNode node, const QString& name, int orderNo, qint64 parentId, const QString& path);

    TXmlDocument document_;
    IContactSink* Sink_ = nullptr;
    bool IsCompany = false;
    QString Summary_;
    TNamelessCategories nameless_;
    qsizetype takenOut_ = 0;
};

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

class IContactSink;

// Categories without a name, as an old book's tree may hold them. One that
// holds contacts or categories is made under a name of its own, as a
// contact without a name is: "No name 1", "No name 2", ..., counted per tree
// through one import, so that the tree of a file and every contact's path
// through it reach the same category. One that holds nothing is left out.
class TNamelessCategories {
public:
    // The name of the category without a name under parentId, made up the
    // first time it is asked for; parentPath ("Friends/Close", empty at the
    // top) is what the summary names it by.
    QString NameUnder(bool isCompany, qint64 parentId, const QString& parentPath);
    void LeftOut(bool isCompany) { ++leftOut_[isCompany ? 1 : 0]; }
    // The notes on the categories made and on those left out; empty when
    // the import met none.
    QStringList Notes() const;
    void Clear() { *this = TNamelessCategories(); }

private:
    QHash<QString, QString> names_;   // tree and parent id -> made name
    int next_[2] = {1, 1};
    QStringList made_[2];             // paths of the made categories
    int leftOut_[2] = {0, 0};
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

#pragma once
// One category tree (persons or companies) as an XML file, and back. An
// import adds only the categories that are missing and never changes or
// removes one.
//
//   TXmlCategories xml;  xml.SetContactSink(&sink);
//   xml.NewDocument();  xml.ExportCategories(true);  if (xml.SaveToFile(path) != 0) report();
//   xml.LoadFromFile(path);  xml.ImportCategories();

#include "base/XmlDom.h"

#include <QString>

#include <functional>

class IContactSink;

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
    // without a name is not made, its children go one level up, and a note
    // says how many there were.
    void ImportCategories();
    // The note the last import showed (empty when none).
    const QString& Summary() const { return Summary_; }
    // The note on so many nameless categories left out of the people's tree
    // and of the companies' tree, naming the trees that had any.
    static QString NamelessCategoriesNote(int people, int companies);

    TXmlDocument& Document() { return document_; }

    // Whether the export gives each category its ID (the legacy edition's files carry none).
    bool CategoryIds = true;

private:
    IContactSink& Sink() const;
    void AddChildren(TXmlNode node, qint64 parentId, bool isCompany);
    // The children of node's Categories under parentId, numbered from order on.
    void ImportChildren(TXmlNode node, qint64 parentId, int& order, int& nameless);
    void ImportNode(TXmlNode node, int orderNo, qint64 parentId, int& nameless);

    TXmlDocument document_;
    IContactSink* Sink_ = nullptr;
    bool IsCompany = false;
    QString Summary_;
};

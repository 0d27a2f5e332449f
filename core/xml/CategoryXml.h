#pragma once
// One category tree (persons or companies) as an XML file, and back. An
// import adds only the categories that are missing and never changes or
// removes one.
//
//   TXmlCategories xml;  xml.SetDataModule(GDm);
//   xml.NewDocument();  xml.ExportCategories(true);  if (xml.SaveToFile(path) != 0) report();
//   xml.LoadFromFile(path);  xml.ImportCategories();

#include "base/XmlDom.h"

#include <QString>

#include <functional>

class TGDm;

// Calls fn with the id and name of each category of the kind whose parent is
// parentId, in OrderNo order. The rows are read before the first call, so fn
// may run further statements (and walk the next level down).
void ForEachChildCategory(TGDm& dm, qint64 parentId, bool isCompany,
                          const std::function<void(qint64 id, const QString& name)>& fn);

class TXmlCategories {
public:
    TXmlCategories();

    void SetDataModule(TGDm* dataModule) { DataModule = dataModule; }
    // An empty document with the document element VelmoraCategories.
    void NewDocument();
    void ExportCategories(bool isCompany);
    // 0 when written, 1 when anything failed; nothing is raised.
    int SaveToFile(const QString& fileName) const;
    // Raises EXmlError when the file cannot be read or is not well-formed.
    void LoadFromFile(const QString& fileName);
    // Failures are shown per category; the other branches go on.
    void ImportCategories();

    TXmlDocument& Document() { return document_; }

private:
    TGDm& Dm() const;
    void AddChildren(TXmlNode node, qint64 parentId, bool isCompany);
    void ImportNode(TXmlNode node, int orderNo, qint64 parentId);

    TXmlDocument document_;
    TGDm* DataModule = nullptr;
    bool IsCompany = false;
};

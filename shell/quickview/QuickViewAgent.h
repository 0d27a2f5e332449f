#pragma once
// Floating quick views: each a window of its own for one contact (from the
// database or from a Contact element of a file being imported), always made
// with the default style sheet, without tool bar. The style sheet is read on
// first use and kept.
//
//   TQuickViewAgent agent(nullptr, working + "templates/default.xsl", [&] { return NewCurrentBookSource(dm); });
//   agent.ShowContact(left, top, id);

#include "base/XslTransform.h"
#include "xml/XMLAgent.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TFmQuickView;

// Makes the source a quick view reads its contact from (the edition's book);
// none, or a null one, leaves the writer without a book.
using TContactSourceMaker = std::function<std::unique_ptr<TContactXmlSource>()>;

// The HTML of one contact: written as contacts XML with the options, then
// transformed by the style sheet.
QString ContactHtml(const TXslStyleSheet& Sheet, const TContactSourceMaker& Source, const TXmlExportOptions& Options,
                    qint64 Id);
// The same for a deep copy of a Contact element of any document.
QString ContactNodeHtml(const TXslStyleSheet& Sheet, const TContactSourceMaker& Source, const TXmlNode& ContactNode);

class TQuickViewAgent : public QObject {
    Q_OBJECT
public:
    TQuickViewAgent(QObject* Owner, QString XslFileName, TContactSourceMaker Source);

    // A new floating view at Left, Top; empty for the id 0.
    TFmQuickView* ShowContact(int Left, int Top, qint64 Id);
    TFmQuickView* ShowContactNode(const TXmlNode& ContactNode, int Left, int Top);

    TContactSourceMaker Source;
    QString XslFileName;

private:
    TFmQuickView* NewView(int Left, int Top);
    const TXslStyleSheet& XslDocument();

    TXslStyleSheet XslDocument_;
};

#pragma once
// The form factory's quick views: the one quick view with its tool bar,
// which follows the lists and editors, and the floating views of the agent.
// The quick view's style sheet is chosen by the ActionXsl preference and read
// once per change of that preference (a failed read is tried again next
// time). RegisterQuickViewForms (FormRegistry) gives the factory one.
//
//   forms.QuickViewContact(factory, id, onDoAction);

#include "quickview/QuickViewAgent.h"
#include "base/XslTransform.h"
#include "xml/XMLAgent.h"

#include <QString>

#include <functional>
#include <memory>

class TFmQuickView;
class TFormFactory;
class TXmlNode;

using TQuickViewDoAction = std::function<void(const QString& ActionName, const QString& Value)>;

// The style sheet of an ActionXsl value, relative to the working directory.
QString QuickViewStyleFile(int ActionXsl);
// What the quick view's contact XML holds for an ActionXsl value
// (GetContactHtml asks for fewer parts).
TXmlExportOptions QuickViewExportOptions(int ActionXsl, bool ForContactHtml);

class TQuickViewForms {
public:
    // Source: where the views read their contacts (the edition's book).
    explicit TQuickViewForms(TContactSourceMaker Source = {});
    ~TQuickViewForms();

    // The quick view, made and placed where it was last closed when there is none.
    TFmQuickView* DockedQuickView(TFormFactory& Factory, const TQuickViewDoAction& OnDoAction);
    void QuickViewContact(TFormFactory& Factory, qint64 Id, const TQuickViewDoAction& OnDoAction);
    // The open quick view shows the contact again as it is stored (none is
    // opened); the current field of the main window stays as it is.
    void ShowContactAgain(TFormFactory& Factory, qint64 Id);
    void ShowQuickViewHtml(TFormFactory& Factory, const QString& Html, const TQuickViewDoAction& OnDoAction);
    // Html is left as it is for the id 0.
    void GetContactHtml(QString& Html, qint64 Id);
    QObject* ShowFloatingQuickView(int Left, int Top, qint64 Id);
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode& ContactNode, int Left, int Top);

private:
    const TXslStyleSheet& QuickViewXsl();
    TQuickViewAgent& Agent();

    TXslStyleSheet QuickViewXsl_;
    int QuickViewXslStyle = -1;
    TContactSourceMaker Source;
    std::unique_ptr<TQuickViewAgent> QuickViewAgent;
};

/*
 * Writes a contact as XML through a TXmlDomCreator, turns it into HTML with a style sheet and
 * shows it in a new floating window. ContactHtml starts from an id and ContactNodeHtml from an
 * element, each with a source and a writer made for that one call. TQuickViewAgent opens the
 * window first and fills it afterwards.
 */
#include "quickview/QuickViewAgent.h"

#include "forms/FormHelpers.h"
#include "quickview/FormQuickView.h"

namespace {
// The writer reads what the source yields; the source lives as long as the writer.
struct TSourcedWriter {
    explicit TSourcedWriter(const TContactSourceMaker& Maker) : Source(Maker ? Maker() : nullptr) {
        if (Source) Writer.SetSource(Source.get());
    }
    // Members are destroyed in reverse order, so the writer goes before the source it was given;
    // keep Source declared first.
    std::unique_ptr<TContactXmlSource> Source;
    TXmlDomCreator Writer;
};
} // namespace

QString ContactHtml(const TXslStyleSheet& Sheet, const TContactSourceMaker& Source, const TXmlExportOptions& Options,
                    qint64 Id) {
    TSourcedWriter sourced(Source);
    TXmlDomCreator& writer = sourced.Writer;
    writer.SetOptions(Options);
    writer.CreateContactDocument(Id);
    return Sheet.TransformToString(*writer.GetXmlDocument());
}

QString ContactNodeHtml(const TXslStyleSheet& Sheet, const TContactSourceMaker& Source, const TXmlNode& ContactNode) {
    TSourcedWriter sourced(Source);
    TXmlDomCreator& writer = sourced.Writer;
    writer.SetOptions(TXmlExportOptions{});
    writer.CreateDocumentFromNode(ContactNode);
    return Sheet.TransformToString(*writer.GetXmlDocument());
}

TQuickViewAgent::TQuickViewAgent(QObject* Owner, QString XslFileName, TContactSourceMaker Source)
    : QObject(Owner), Source(std::move(Source)), XslFileName(std::move(XslFileName)) {}

const TXslStyleSheet& TQuickViewAgent::XslDocument() {
    // A loaded sheet is kept, so a new XslFileName has no effect after that.
    if (XslDocument_.IsNull()) XslDocument_ = TXslStyleSheet::LoadFile(XslFileName);
    return XslDocument_;
}

TFmQuickView* TQuickViewAgent::NewView(int Left, int Top) {
    // No parent is given, so the agent's end does not delete the view.
    auto* view = new TFmQuickViewFloating;
    view->setObjectName(QStringLiteral("FmQuickViewFloating"));
    TranslateForm(view);
    view->move(Left, Top);
    view->ShowFloating();
    return view;
}

TFmQuickView* TQuickViewAgent::ShowContact(int Left, int Top, qint64 Id) {
    TFmQuickView* view = NewView(Left, Top);
    // Returns before XslDocument is called, so an empty view needs no style sheet.
    if (Id == 0) return view;
    view->ShowHtml(ContactHtml(XslDocument(), Source, TXmlExportOptions{}, Id));
    return view;
}

TFmQuickView* TQuickViewAgent::ShowContactNode(const TXmlNode& ContactNode, int Left, int Top) {
    TFmQuickView* view = NewView(Left, Top);
    view->ShowHtml(ContactNodeHtml(XslDocument(), Source, ContactNode));
    return view;
}

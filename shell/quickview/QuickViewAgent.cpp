#include "quickview/QuickViewAgent.h"

#include "forms/FormHelpers.h"
#include "quickview/FormQuickView.h"

QString ContactHtml(const TXslStyleSheet& Sheet, TGDm* DataModule, const TXmlExportOptions& Options, qint64 Id) {
    TXmlDomCreator writer;
    writer.SetDataModule(DataModule);
    writer.SetOptions(Options);
    writer.CreateContactDocument(Id);
    return Sheet.TransformToString(*writer.GetXmlDocument());
}

QString ContactNodeHtml(const TXslStyleSheet& Sheet, TGDm* DataModule, const TXmlNode& ContactNode) {
    TXmlDomCreator writer;
    writer.SetDataModule(DataModule);
    writer.SetOptions(TXmlExportOptions{});
    writer.CreateDocumentFromNode(ContactNode);
    return Sheet.TransformToString(*writer.GetXmlDocument());
}

TQuickViewAgent::TQuickViewAgent(QObject* Owner, QString XslFileName, TGDm* DataModule)
    : QObject(Owner), DataModule(DataModule), XslFileName(std::move(XslFileName)) {}

const TXslStyleSheet& TQuickViewAgent::XslDocument() {
    if (XslDocument_.IsNull()) XslDocument_ = TXslStyleSheet::LoadFile(XslFileName);
    return XslDocument_;
}

TFmQuickView* TQuickViewAgent::NewView(int Left, int Top) {
    auto* view = new TFmQuickViewFloating;
    view->setObjectName(QStringLiteral("FmQuickViewFloating"));
    TranslateForm(view);
    view->move(Left, Top);
    view->ShowFloating();
    return view;
}

TFmQuickView* TQuickViewAgent::ShowContact(int Left, int Top, qint64 Id) {
    TFmQuickView* view = NewView(Left, Top);
    if (Id == 0) return view;
    view->ShowHtml(ContactHtml(XslDocument(), DataModule, TXmlExportOptions{}, Id));
    return view;
}

TFmQuickView* TQuickViewAgent::ShowContactNode(const TXmlNode& ContactNode, int Left, int Top) {
    TFmQuickView* view = NewView(Left, Top);
    view->ShowHtml(ContactNodeHtml(XslDocument(), DataModule, ContactNode));
    return view;
}

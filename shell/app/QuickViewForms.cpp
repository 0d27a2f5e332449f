/*
 * Turns stored contacts into HTML pages for one docked view, for callers that want only the text,
 * and for floating views run by an agent. The ActionXsl setting picks both the style sheet and the
 * parts of the contact that are exported, and ContactHtml joins the two for an id read through the
 * shared Source. The docked view is found again through the factory on each call, while the style
 * sheet and the agent are kept here and made on first use. Floating views go through the agent,
 * which is given the default sheet whatever the setting says.
 */
#include "app/QuickViewForms.h"

#include "main/LayoutCommands.h"

#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "quickview/FormQuickView.h"
#include "quickview/QuickViewAgent.h"
#include "settings/GlobalVar.h"

namespace {

int ActionXsl() { return StationSettings ? StationSettings->ActionXsl : 0; }
QString WorkingDir() { return StationSettings ? StationSettings->WorkingDir : QString(); }

} // namespace

QString QuickViewStyleFile(int ActionXsl) {
    switch (ActionXsl) {
    case 1: return QStringLiteral("templates/defaultAdvanced.xsl");
    case 2: return QStringLiteral("templates/defaultCommunication.xsl");
    case 3: return QStringLiteral("templates/defaultPostalAddress.xsl");
    default: return QStringLiteral("templates/default.xsl");
    }
}

// The value 1 exports categories, links and action type in both cases. The value 2 does so only
// for the view: with ForContactHtml it yields none of them. Mail merge data is added only for the
// value 3 in the view, so QuickViewExportOptions(3, true) leaves all four off.
TXmlExportOptions QuickViewExportOptions(int ActionXsl, bool ForContactHtml) {
    TXmlExportOptions options;
    const bool linked = ForContactHtml ? ActionXsl == 1 : (ActionXsl == 1 || ActionXsl == 2);
    options.Categories = linked;
    options.Links = linked;
    options.ActionType = linked;
    options.MailMerge = !ForContactHtml && ActionXsl == 3;
    return options;
}

TQuickViewForms::TQuickViewForms(TContactSourceMaker Source) : Source(std::move(Source)) {}
TQuickViewForms::~TQuickViewForms() = default;

const TXslStyleSheet& TQuickViewForms::QuickViewXsl() {
    const int style = ActionXsl();
    // The style starts at -1, which no sheet was loaded for, so the first call loads. Only a
    // changed style number or a null sheet causes another load; the result replaces the member
    // that earlier returned references point to.
    if (style != QuickViewXslStyle || QuickViewXsl_.IsNull()) {
        // Folder and file name are joined without a separator, so a non-empty WorkingDir has to
        // end in one.
        QuickViewXsl_ = TXslStyleSheet::LoadFile(WorkingDir() + QuickViewStyleFile(style));
        QuickViewXslStyle = style;
    }
    return QuickViewXsl_;
}

TQuickViewAgent& TQuickViewForms::Agent() {
    if (!QuickViewAgent)
        QuickViewAgent = std::make_unique<TQuickViewAgent>(nullptr, WorkingDir() + QuickViewStyleFile(0), Source);
    return *QuickViewAgent;
}

// A view that is already open is returned untouched: its position stays, and the OnDoAction passed
// here is not installed. A new one is created hidden so that its callback and geometry are set
// before it first appears.
TFmQuickView* TQuickViewForms::DockedQuickView(TFormFactory& Factory, const TQuickViewDoAction& OnDoAction) {
    if (auto* view = qobject_cast<TFmQuickView*>(Factory.FindForm(QStringLiteral("TFmQuickView")))) return view;
    auto* view = qobject_cast<TFmQuickView*>(Factory.FindOrCreateHidden(QStringLiteral("TFmQuickView")));
    if (!view) return nullptr;
    TranslateForm(view);
    view->SetOnAction(OnDoAction);
    if (StationSettings) {
        TellDesktopSize(*StationSettings);
        // The saved size counts only when both values are positive; a saved 400 by 0 keeps the
        // size the view was created with.
        const QSize size = StationSettings->QvWidth > 0 && StationSettings->QvHeight > 0
                               ? QSize(StationSettings->QvWidth, StationSettings->QvHeight)
                               : view->size();
        view->setGeometry(QRect(QPoint(StationSettings->GetQvLeftOnScreen(), StationSettings->GetQvTopOnScreen()), size));
    }
    view->SetRememberPlacement(true);
    view->show();
    KeepFrameOnScreenSoon(view);
    return view;
}

void TQuickViewForms::QuickViewContact(TFormFactory& Factory, qint64 Id, const TQuickViewDoAction& OnDoAction) {
    TFmQuickView* view = DockedQuickView(Factory, OnDoAction);
    if (!view) return;
    // The id 0 stands for no contact: the template page is shown and OnDoAction is not called.
    if (Id == 0) {
        view->ShowTemplatePage();
        return;
    }
    view->ShowHtml(ContactHtml(QuickViewXsl(), Source, QuickViewExportOptions(ActionXsl(), false), Id));
    if (OnDoAction) OnDoAction(QStringLiteral("name"), QString());
}

// Uses FindForm alone, so a closed view stays closed, and has no callback to run, unlike
// QuickViewContact.
void TQuickViewForms::ShowContactAgain(TFormFactory& Factory, qint64 Id) {
    auto* view = qobject_cast<TFmQuickView*>(Factory.FindForm(QStringLiteral("TFmQuickView")));
    if (!view || Id == 0) return;
    view->ShowHtml(ContactHtml(QuickViewXsl(), Source, QuickViewExportOptions(ActionXsl(), false), Id));
}

void TQuickViewForms::ShowQuickViewHtml(TFormFactory& Factory, const QString& Html,
                                        const TQuickViewDoAction& OnDoAction) {
    if (TFmQuickView* view = DockedQuickView(Factory, OnDoAction)) view->ShowHtml(Html);
}

void TQuickViewForms::GetContactHtml(QString& Html, qint64 Id) {
    if (Id == 0) return;
    Html = ContactHtml(QuickViewXsl(), Source, QuickViewExportOptions(ActionXsl(), true), Id);
}

QObject* TQuickViewForms::ShowFloatingQuickView(int Left, int Top, qint64 Id) {
    return Agent().ShowContact(Left, Top, Id);
}

QObject* TQuickViewForms::ShowFloatingQuickViewOfNode(const TXmlNode& ContactNode, int Left, int Top) {
    return Agent().ShowContactNode(ContactNode, Left, Top);
}

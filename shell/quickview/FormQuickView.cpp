/*
 * Shows an HTML page in a small tool window and turns its links into an action name and a value
 * for the OnAction callback. A page passes from ShowHtml or ShowTemplatePage through
 * LoadHtmlStream to the browser, whose loadResource answers the picture requests and signals
 * refused ones to a label above the page. A followed link goes the other way: the browser finds
 * its href, and FollowLink has it decoded before it calls OnAction. A hidden toolbar marks the
 * floating form, whose showing and closing leave StationSettings untouched.
 */
#include "quickview/FormQuickView.h"

#include "base/LinkedFiles.h"

#include "forms/FormHelpers.h"
#include "launch/Launcher.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceColor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Pairs the scheme of a page link with the action name OnAction receives. The two can differ: tel
// gives phone, local gives file.
struct TSchemeAction {
    const char* Scheme;
    const char* Action;
};
const TSchemeAction kSchemeActions[] = {
    {"mailto", "email"}, {"web", "web"},       {"tel", "phone"},       {"image", "image"},   {"local", "file"},
    {"skype", "skype"},  {"calink", "calink"}, {"idlink", "idlink"}, {"person", "person"}, {"org", "org"},
};

// A character that is no hex digit counts as 0, so in DecodeQuickViewLink only an escape that is
// too short raises an error.
int HexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    return 0;
}

// Links that leave the view for the desktop's browser.
bool IsWebLink(const QString& scheme) {
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// WorkingDir is joined without a separator, so it has to end in one. Without StationSettings the
// path is relative to the current directory.
QString TemplatePagePath() {
    return (StationSettings ? StationSettings->WorkingDir : QString()) + QStringLiteral("templates/quickview.html");
}

} // namespace

// The match is case-sensitive. An unknown scheme gives an empty action, which FollowLink needs to
// recognise web links.
QString QuickViewLinkAction(const QString& Scheme) {
    for (const TSchemeAction& entry : kSchemeActions)
        if (Scheme == QLatin1String(entry.Scheme)) return QString::fromLatin1(entry.Action);
    return {};
}

// Splits the href at its first colon and undoes the percent escapes: "tel:%2B12" gives scheme tel,
// action phone and value "+12", as 2 * 16 + 11 = 43 is the plus sign.
TQuickViewLink DecodeQuickViewLink(const QString& Href) {
    TQuickViewLink link;
    const qsizetype colon = Href.indexOf(QLatin1Char(':'));
    if (colon >= 0) link.Scheme = Href.left(colon);
    // Without a colon the index is -1, so the whole href becomes the value and the scheme stays
    // empty. The length limit counts characters before decoding, so it can cut through an escape,
    // which then throws below.
    const QString rest = Href.mid(colon + 1, kQuickViewLinkMaxChars);
    // Bytes are gathered first and read as UTF-8 at the end, because one letter may span several
    // escapes: "%C3%A9" is a single character.
    QByteArray bytes;
    bytes.reserve(rest.size());
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == QLatin1Char('%')) {
            // Both digits must lie inside the text: in "a%4" the sign is at 1 and the size is 3,
            // so 1 + 2 >= 3 throws.
            if (i + 2 >= rest.size())
                throw EAppError(QStringLiteral("The hex must be 2 character."));
            bytes.append(char(HexValue(rest.at(i + 1)) * 16 + HexValue(rest.at(i + 2))));
            i += 2;
        } else if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
        } else {
            // A character the page did not escape keeps its own letters.
            bytes.append(QString(c).toUtf8());
        }
    }
    link.Value = QString::fromUtf8(bytes);
    link.Action = QuickViewLinkAction(link.Scheme);
    return link;
}

// ---- The page

TQuickViewBrowser::TQuickViewBrowser(QWidget* parent) : QTextBrowser(parent) {
    // The browser would otherwise try to load a link such as tel: as its next page; anchorClicked
    // is still emitted.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A click names the anchor under the mouse; Enter on a focused link
        // leaves the cursor on it.
        QString href = clickedHref_;
        if (href.isEmpty()) href = textCursor().charFormat().anchorHref();
        // Last choice, because QUrl::toString may change percent escapes, and DecodeQuickViewLink
        // would then decode a different text.
        if (href.isEmpty()) href = url.toString();
        emit LinkFollowed(href);
    });
}

void TQuickViewBrowser::mouseReleaseEvent(QMouseEvent* event) {
    // Must be set before the base handler, which emits anchorClicked while it runs, and cleared
    // afterwards so that a later Enter does not reuse the old href.
    clickedHref_ = anchorAt(event->position().toPoint());
    QTextBrowser::mouseReleaseEvent(event);
    clickedHref_.clear();
}

namespace {
QImage BlankPicture() {
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}
} // namespace

QVariant TQuickViewBrowser::loadResource(int type, const QUrl& name) {
    // What is not given here the document and its picture painter read
    // themselves, from any local file a name resolves to: every answer is a
    // value, a blank picture where none is shown.
    const QVariant nothing = type == QTextDocument::ImageResource ? QVariant(BlankPicture()) : QVariant(QByteArray());
    // Photos of the contact, and nothing else: no style sheets, no pages.
    if (type != QTextDocument::ImageResource) return nothing;
    // Pictures of the web are not fetched.
    if (!name.isLocalFile() && !name.scheme().isEmpty()) return nothing;
    const QString value = name.isLocalFile() ? name.toLocalFile() : name.path(QUrl::FullyDecoded);
    // Only from the Files folder: a value of an import may name any file.
    const TLinkedFile file = LocateLinkedFile(value, StationSettings ? StationSettings->GetFilesFolder() : QString());
    if (file.Outside) {
        // Named as the page names it.
        const QString shown = name.isLocalFile() ? name.toString() : value;
        // A picture may be asked for more than once; each name is reported once per page, as
        // ShowPage empties the list.
        if (!refused_.contains(shown)) {
            refused_ << shown;
            emit FileRefused(shown);
        }
        return nothing;
    }
    if (file.Found.isEmpty() || !QFileInfo(file.Found).isFile()) return nothing;
    // Decoding happens here, so a file that is no readable picture also ends as the blank one.
    QImageReader reader(file.Found);
    const QImage image = reader.read();
    return image.isNull() ? nothing : QVariant(image);
}

void TQuickViewBrowser::ShowPage(const QString& Html) {
    refused_.clear();
    setHtml(Html);
    // The pictures are asked for as the page is laid out: now, so that what
    // is refused is known with the page.
    document()->size();
}

// ---- The window

TFmQuickView::TFmQuickView(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmQuickView"));
    setWindowTitle(QStringLiteral("Quick View"));
    // Closing deletes the window, so closeEvent puts what must outlast it into StationSettings.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(400, 500);

    Toolbar1 = new QWidget(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(Toolbar1);
    bar->setContentsMargins(4, 2, 4, 2);
    ChkLock = new QCheckBox(QStringLiteral("Lock"), Toolbar1);
    ChkLock->setObjectName(QStringLiteral("ChkLock"));
    LbEdit = new QLabel(QStringLiteral("<a href=\"idedit\">Edit</a>"), Toolbar1);
    LbEdit->setObjectName(QStringLiteral("LbEdit"));
    LbEdit->setToolTip(QStringLiteral("Edit current contact of the highlighted contact list"));
    LbEdit->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    bar->addWidget(ChkLock);
    bar->addStretch(1);
    bar->addWidget(LbEdit);

    LbRefused = new QLabel(this);
    LbRefused->setObjectName(QStringLiteral("LbRefused"));
    LbRefused->setWordWrap(true);
    // The refused names come from the page, so markup in them is shown as text and not rendered.
    LbRefused->setTextFormat(Qt::PlainText);
    LbRefused->setContentsMargins(4, 2, 4, 2);
    LbRefused->hide();

    WebBrowser1 = new TQuickViewBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Toolbar1);
    layout->addWidget(LbRefused);
    layout->addWidget(WebBrowser1, 1);

    connect(WebBrowser1, &TQuickViewBrowser::LinkFollowed, this, &TFmQuickView::LinkClicked);
    // Arrives while ShowPage is still running, once per refused picture; each adds a line to the
    // label.
    connect(WebBrowser1, &TQuickViewBrowser::FileRefused, this, [this](const QString& Value) {
        QString text = LbRefused->text();
        if (!text.isEmpty()) text += u'\n';
        LbRefused->setText(text + OutsideFilesFolderText(Value));
        LbRefused->show();
    });
    connect(LbEdit, &QLabel::linkActivated, this, [this] {
        if (OnAction) OnAction(QStringLiteral("idedit"), QString());
    });
}

// While Lock is ticked a new page is dropped, not kept for later: unticking shows nothing new
// until the next call. ShowTemplatePage loads its page regardless of the lock.
void TFmQuickView::ShowHtml(const QString& Html) {
    if (ChkLock->isChecked()) return;
    LoadHtmlStream(Html);
}

void TFmQuickView::LoadHtmlStream(const QString& Html) {
    Html_ = Html;
    // The label is emptied before the page loads, since the refusals of the new page come in
    // during ShowPage and would be wiped by a later clear.
    LbRefused->clear();
    LbRefused->hide();
    WebBrowser1->ShowPage(Html);
}

void TFmQuickView::ShowTemplatePage() {
    show();
    QString page;
    QFile file(TemplatePagePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // The decoder follows the charset the HTML itself declares; one that Qt does not support
        // falls back to UTF-8. A template that cannot be opened leaves the page empty.
        auto decoder = QStringDecoder::decoderForHtml(bytes);
        page = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
    }
    LoadHtmlStream(page);
}

void TFmQuickView::ShowFloating() {
    // Hidden before show(), because showEvent looks at the toolbar to tell the floating form from
    // the full window.
    Toolbar1->hide();
    show();
}

// Decoding comes first, so a broken escape throws before anything is opened. A web link is opened
// from the unchanged Href, and OnAction is still called for it, with an empty action.
void TFmQuickView::FollowLink(const QString& Href) {
    const TQuickViewLink link = DecodeQuickViewLink(Href);
    if (link.Action.isEmpty() && IsWebLink(link.Scheme)) Launcher().OpenUrl(Href);
    if (OnAction) OnAction(link.Action, link.Value);
}

void TFmQuickView::LinkClicked(const QString& Href) {
    // Runs as a slot, and an exception must not travel back through Qt's event handling, so it
    // ends in an error box here.
    try {
        FollowLink(Href);
    } catch (const std::exception& e) {
        ShowMessageDlg(ApplicationExceptionText(QString::fromLatin1(metaObject()->className()), e),
                       TMsgDlgType::mtError, mbOK);
    }
}

void TFmQuickView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // isHidden tells whether the toolbar itself was hidden, whatever the state of its window,
    // which isVisible would mix in.
    if (Toolbar1->isHidden() || !StationSettings) return;
    QPalette palette = Toolbar1->palette();
    palette.setColor(QPalette::Window, PreferenceColor(StationSettings->CommandColor));
    Toolbar1->setPalette(palette);
    StationSettings->QuickViewShown = true;
    LbEdit->setVisible(StationSettings->ActionXsl > 0);
}

void TFmQuickView::closeEvent(QCloseEvent* event) {
    // The floating form saves nothing; the full window clears its shown flag even when its
    // placement is not to be remembered.
    if (!Toolbar1->isHidden() && StationSettings) {
        StationSettings->QuickViewShown = false;
        if (RememberPlacement) {
            // The client area's place, as the next view is put there.
            StationSettings->QvLeft = geometry().x();
            StationSettings->QvTop = geometry().y();
            StationSettings->QvWidth = width();
            StationSettings->QvHeight = height();
        }
    }
    QWidget::closeEvent(event);
}

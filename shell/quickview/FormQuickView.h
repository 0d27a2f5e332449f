#pragma once
// The quick view: one contact as an HTML page made by an XSL style sheet.
// Links whose scheme names a field action (tel:, mailto:, idlink:, ...) are
// handed to OnAction as an action and a decoded value; nothing ever
// navigates inside the view, and only http and https links go on to the
// desktop (through the launcher).
//
//   auto* view = new TFmQuickView;  view->SetOnAction(handler);
//   view->show();  view->ShowHtml(html);
// The form factory keeps the one quick view with its tool bar; floating
// views (TFmQuickViewFloating, made by TQuickViewAgent) have none.

#include <QStringList>
#include <QTextBrowser>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

using TQuickViewActionEvent = std::function<void(const QString& ActionName, const QString& Value)>;

// What a link of the page asks for.
struct TQuickViewLink {
    QString Scheme;   // the text before the first ":", empty when there is none
    QString Action;   // the field action of the scheme; empty for any other scheme
    QString Value;    // the rest, cut to 300 characters, then %XX- and UTF-8-decoded
};

// The longest rest of a link that is decoded.
inline constexpr int kQuickViewLinkMaxChars = 300;

// The field action a link scheme stands for (compared exactly); empty for others.
QString QuickViewLinkAction(const QString& Scheme);
// Splits and decodes a raw href. A "%" followed by fewer than two characters
// raises EAppError "The hex must be 2 character."; after "%", a character
// that is not a hex digit counts as 0.
TQuickViewLink DecodeQuickViewLink(const QString& Href);

// The page: links are reported with the href exactly as the page holds it
// (anchorClicked's QUrl would have rewritten it), and only images of the
// Files folder load; one named outside it is refused (FileRefused, once a page).
class TQuickViewBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TQuickViewBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // Shows the page, its pictures asked for at once.
    void ShowPage(const QString& Html);

signals:
    void LinkFollowed(const QString& Href);
    void FileRefused(const QString& Value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString clickedHref_;
    QStringList refused_;
};

class TFmQuickView : public QWidget {
    Q_OBJECT
public:
    explicit TFmQuickView(QWidget* parent = nullptr);

    void SetOnAction(TQuickViewActionEvent Handler) { OnAction = std::move(Handler); }
    void SetRememberPlacement(bool Value) { RememberPlacement = Value; }
    // Shows the page unless ChkLock is checked.
    void ShowHtml(const QString& Html);
    void LoadHtmlStream(const QString& Html);
    // Shows the window with the working directory's templates/quickview.html.
    void ShowTemplatePage();
    // Hides the tool bar and shows the window.
    void ShowFloating();
    // What a link asks for, as a click on it does. Raises the decoding error.
    void FollowLink(const QString& Href);
    // The page last loaded, as it was given.
    const QString& CurrentHtml() const { return Html_; }

    QWidget* Toolbar1 = nullptr;
    QCheckBox* ChkLock = nullptr;
    QLabel* LbEdit = nullptr;
    // Says which pictures of the page are not shown, being outside the Files folder.
    QLabel* LbRefused = nullptr;
    TQuickViewBrowser* WebBrowser1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LinkClicked(const QString& Href);

    TQuickViewActionEvent OnAction;
    bool RememberPlacement = false;
    QString Html_;
};

// A quick view of its own for one contact, at a place of the caller's choice.
class TFmQuickViewFloating : public TFmQuickView {
    Q_OBJECT
public:
    explicit TFmQuickViewFloating(QWidget* parent = nullptr) : TFmQuickView(parent) {}
};

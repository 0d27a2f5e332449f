/*
 * Stateless helpers that windows call for their texts, sizes, file names and failure reports.
 * TranslateForm and GiveRowsRoomForMarks change the widgets they are handed; the others only
 * compute a value and leave it to the caller to apply. ApplicationExceptionText joins what
 * ExceptionClass and ExceptionMessage return, so the three agree on how a failure is named.
 */
#include "forms/FormHelpers.h"

#include "base/Exceptions.h"
#include "base/Messages.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace {

class TRowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced; the width stays the item's own. A line spacing of 15 gives
        // rows of 19.
        size.setHeight(option.fontMetrics.lineSpacing() + 4);
        return size;
    }
};

} // namespace

// A view does not own its delegate, so the view is made the parent, which deletes it in the end.
void GiveRowsRoomForMarks(QAbstractItemView* View) { View->setItemDelegate(new TRowHeightDelegate(View)); }

int ScreenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// Each text is replaced by its translation, so a second call would look up the translated texts.
// Children are found at every depth.
void TranslateForm(QWidget* form) {
    if (!form) return;
    form->setWindowTitle(TranslateText(form->windowTitle()));
    const auto widgets = form->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->toolTip().isEmpty()) w->setToolTip(TranslateText(w->toolTip()));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(TranslateText(b->text()));
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(TranslateText(l->text()));
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(TranslateText(g->title()));
        else if (auto* m = qobject_cast<QMenu*>(w)) m->setTitle(TranslateText(m->title()));
    }
    const auto actions = form->findChildren<QAction*>();
    for (QAction* a : actions) {
        a->setText(TranslateText(a->text()));
        // An action without its own tool tip answers with one made from its text; where the two
        // are equal nothing is set, and the tip goes on following the text.
        if (!a->toolTip().isEmpty() && a->toolTip() != a->text()) a->setToolTip(TranslateText(a->toolTip()));
    }
}

// Multiplies before dividing, and the fraction is dropped. At 120 a dialog of 260 x 420 uses 115
// and becomes 311 x 503; another window becomes 325 x 525.
QSize ScaledFormSize(const QSize& designed, int ppi, bool dialog) {
    if (ppi == 96) return designed;
    const int factor = dialog ? ppi - 5 : ppi;
    return {factor * designed.width() / 96, factor * designed.height() / 96};
}

QString HelpPagePath(const QString& programDir, const QString& page) {
    const QString helpDir = QDir::cleanPath(programDir + QStringLiteral("/Help"));
    if (page.isEmpty() || QDir::isAbsolutePath(page)) return {};
    // Backslashes are turned first so that cleanPath resolves every ".." before the prefix test
    // below. That test includes the slash, so "../Help2/a.htm" is refused although its path also
    // begins with the help folder's name.
    const QString path = QDir::cleanPath(helpDir + QLatin1Char('/') + QString(page).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!path.startsWith(helpDir + QLatin1Char('/'))) return {};
    return path;
}

QString ExceptionClass(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
    return QStringLiteral("Exception");
}

QString ExceptionMessage(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

QString ApplicationExceptionText(const QString& senderClass, const std::exception& e) {
    return QStringLiteral("Object: ") + senderClass + QStringLiteral("-- ") + ExceptionClass(e) + QLatin1Char('~') +
           ExceptionMessage(e);
}

// "csv" and ".csv" work alike as the default. Whatever follows the last dot counts as an
// extension, so "report.v2" stays as it is.
QString WithDefaultExtension(const QString& fileName, const QString& defaultExt) {
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (fileName.isEmpty() || ext.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + QLatin1Char('.') + ext;
}

int WidthShowingAllTabs(const QTabWidget& tabs, const QLayout& layout, int designedWidth) {
    const QMargins margins = layout.contentsMargins();
    // The tab widget's frame and the bar's own room to spare.
    constexpr int kFrame = 8;
    // With a tab bar of 300 and margins of 9 each side the tabs need 326: a designed 260 grows to
    // that, a designed 400 stays.
    return std::max(designedWidth, tabs.tabBar()->sizeHint().width() + margins.left() + margins.right() + kFrame);
}

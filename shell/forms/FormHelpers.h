#pragma once
// What every window uses without the form factory or the main window: its
// texts through the catalogue, its size on this screen, the path of its help
// page, and the text of a failure it reports.
//
//   TranslateForm(this);
//   resize(ScaledFormSize(size(), ScreenPixelsPerInch(), true));
//   ShowMessageDlg(ApplicationExceptionText(QStringLiteral("TFmSync"), e), TMsgDlgType::mtError, mbOK);

#include <QSize>
#include <QString>

#include <exception>

class QAbstractItemView;
class QLayout;
class QTabWidget;
class QWidget;

// Translates the window's own texts (title, labels, buttons, actions, menus,
// tool tips) through the catalogue.
void TranslateForm(QWidget* form);

// The designed size of a window on a screen of ppi pixels per inch; dialogs
// scale by ppi - 5, and nothing changes at 96.
QSize ScaledFormSize(const QSize& designed, int ppi, bool dialog);

// The width of a window whose layout holds tabs, at least designedWidth,
// that shows every tab without the tab bar's scroll arrows.
int WidthShowingAllTabs(const QTabWidget& tabs, const QLayout& layout, int designedWidth);

// Every row of the view as high as a line of the view's own font with room
// above and below, for the marks over capitals ("Ö"); one height for all
// rows, also where a name in another script is drawn in a taller fallback
// font (a view of uniform rows takes one row's size for all, so such a name
// made every row of one list taller than the other list's).
void GiveRowsRoomForMarks(QAbstractItemView* View);

// The file a help page opens: program folder + "Help/" + page. Empty when the
// page would lead out of the help folder.
QString HelpPagePath(const QString& programDir, const QString& page);
// The logical pixels per inch of the primary screen; 96 without a screen.
int ScreenPixelsPerInch();

// "Object: <sender class>-- <class>~<message>", the report of an unhandled failure.
QString ApplicationExceptionText(const QString& senderClass, const std::exception& e);
// The file name with ".ext" added when it has no extension of its own.
QString WithDefaultExtension(const QString& fileName, const QString& defaultExt);
// The class name and the message of a failure: those of the program's own
// exceptions, else "Exception" and what().
QString ExceptionClass(const std::exception& e);
QString ExceptionMessage(const std::exception& e);

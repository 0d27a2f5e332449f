#pragma once
// Window layouts: the main window's place and size and the lists, editors and
// category panels open in it, stored under a name in LayoutProfiles as a
// short text, offered in the "&Layouts" menu and restored (also when the main
// window first shows, by the Layout preference). The main window creates one
// TLayoutCommands, which connects A_SaveLayout, A_SaveLayoutAs and
// A_DeleteLayout and fills the menu.
//
// The layout text, lines ending in CR LF, the last one too:
//   FmMain / left / top / width / height, then five lines per shown MDI child
//   of tag 10, front-most first: its name (FmNav, FmPeople, ...), left, top,
//   width, height. The main window's numbers are its client area (its frame
//   while it is maximised), those of a child its frame in the main window.

#include <QList>
#include <QObject>
#include <QWidget>
#include <QRect>
#include <QString>

#include <functional>

#include "main/IntfMainWindow.h"

class QAction;
class QMenu;
class TDataModAbstract;
class IContactEditors;
class IContactLookups;
class ILayoutProfiles;

struct TLayoutWindow {
    QString Name;
    QRect Bounds;
    bool operator==(const TLayoutWindow&) const = default;
};

struct TLayoutText {
    QRect Main;
    QList<TLayoutWindow> Windows;
    int LineCount = 0;
};

QString BuildLayoutText(const QRect& Main, const QList<TLayoutWindow>& Windows);
// Raises EAppError "LoadLayout might have data corrupted." for a text of
// fewer than five lines, a number that is not a decimal integer, an entry
// of fewer than five lines or a window name that layouts do not know.
TLayoutText ParseLayoutText(const QString& Text);
// The progress bar after EntriesDone entries of a text of LineCount lines:
// 100 / (LineCount - 4) * EntriesDone * 5, a half going to the even neighbour.
int LayoutProgress(int LineCount, int EntriesDone);

// Where a stored main window goes on a screen with this work area.
enum class TMainPlacement { mpPrimaryOrigin, mpMaximized, mpNormal };
TMainPlacement MainWindowPlacement(const QPoint& TopLeft, const QSize& Size, const QRect& WorkArea, int Monitors);
// The main window's bounds as a layout stores them: while it is maximised its
// frame, at least the work area (so that it comes back maximised), else its
// client area.
QRect StoredMainBounds(const QRect& Client, const QRect& Frame, bool Maximized, const QRect& WorkArea);
// How far a window frame must move so that its top edge (the title bar) lies
// inside the work area and at least 20 pixels of it stay on the screen.
QPoint FrameOnScreenShift(const QRect& Frame, const QRect& WorkArea);
// Moves Window's client area by that shift for WorkArea (a maximised or
// full-screen window stays).
void ShiftFrameOnto(QWidget* Window, const QRect& WorkArea);
// Once the window manager has framed Window (it is shown by then), its
// title bar is kept on its screen's work area.
void KeepFrameOnScreenSoon(QWidget* Window);

// The stored contacts that the open editors show now.
TEditorContacts ShownEditorContacts(IContactEditors* Forms);

class TLayoutCommands : public QObject {
    Q_OBJECT
public:
    TLayoutCommands(IMainWindow& Main, QMenu* LayoutsMenu);

    // The store of the named layouts and the connection it works over;
    // unset (or not connected), no layout is listed, loaded or stored. The
    // lookups tell whether a contact an editor showed is still in the book.
    void SetDataModule(ILayoutProfiles* Profiles, TDataModAbstract* Connection, IContactLookups* Lookups = nullptr) {
        this->Profiles = Profiles;
        this->Connection = Connection;
        this->Lookups = Lookups;
    }

    // False when no layout of that name is stored; nothing changes then. The
    // person and company editors it opens show the contacts of Shown while
    // the book holds them as contacts of their kind, and stay closed when it
    // does not; without one they open on a new contact.
    bool LoadLayout(const QString& Name, const TEditorContacts& Shown = {});
    // The same for a layout text (CurrentLayoutText), the window that was in
    // front in front again; false, and nothing changed, for an empty text or
    // while no book is open.
    bool LoadLayoutText(const QString& Text, const TEditorContacts& Shown = {});
    bool SaveLayout(const QString& Name);
    // The layout-name dialog over the stored names.
    void ChooseLayout(bool ReadOnly, QString& Name);
    void FillLayoutsMenu();
    // The text of the main window's current arrangement.
    QString CurrentLayoutText() const;

    // The screen the rule is applied to; tests put their own in.
    std::function<QRect()> WorkArea;
    std::function<int()> MonitorCount;

private:
    void SaveLayoutExecute();
    void SaveLayoutAsExecute();
    void DeleteLayoutExecute();
    void LayoutMenuItemExecute(QAction* Item);
    // A named layout brings an editor it opens to the front; an arrangement
    // put back (FrontAsStored) the window that was in front.
    bool PlaceLayout(const QString& Text, const TEditorContacts& Shown, bool FrontAsStored);
    void PlaceMainWindow(const QRect& Stored);
    void KeepMainFrameOnScreen();
    QWidget* OpenLayoutWindow(const QString& Name, const TEditorContacts& Shown);
    // Whether the book holds Id as a contact of that kind.
    bool IsStoredContact(qint64 Id, bool IsCompany) const;
    void RestoreCategories();
    QAction* Action(const char* Name) const;

    // The store while a book is open; raises EAppError otherwise.
    ILayoutProfiles& Store() const;
    bool BookOpen() const;

    IMainWindow& Main;
    QMenu* LayoutsMenu;
    ILayoutProfiles* Profiles = nullptr;
    TDataModAbstract* Connection = nullptr;
    IContactLookups* Lookups = nullptr;
};

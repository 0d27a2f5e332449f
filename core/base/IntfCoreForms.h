#pragma once
// The few windows that core code opens: the same-name question of an import,
// the two floating quick views beside it, and the progress of a long import.
// The shell's form factory implements this; core sees the views only as
// objects it may retitle (property "windowTitle") and close (slot "close").

#include <QObject>

#include <memory>

class TXmlNode;

// How far an import has come, for a window that shows it once the import
// lasts about a second. The import reports after each contact; the window
// closes when the object goes.
//
//   auto progress = factory->ImportProgress(int(elements.size()));
//   for (...) { write(contact); if (progress && !progress->Advance(++done)) break; }
class IImportProgress {
public:
    virtual ~IImportProgress() = default;
    // Done of the contacts are through; the windows repaint. False once the
    // user pressed Cancel: the import stops after the contact just written.
    virtual bool Advance(int Done) = 0;
    // Whether Advance said stop for the program's end (a termination
    // request), not for the user's Cancel: the import is then cut off.
    virtual bool EndRequested() const { return false; }
};

class ICoreFormFactory {
public:
    virtual ~ICoreFormFactory() = default;
    virtual QObject* ShowFloatingQuickView(int Left, int Top, qint64 Id) = 0;
    // The contact of a Contact element of a contacts XML document.
    virtual QObject* ShowFloatingQuickViewOfNode(const TXmlNode& ContactNode, int Left, int Top) = 0;
    // Modal result: mrYes update, mrOk rename and add, mrNo skip, mrCancel stop.
    virtual int ShowImportOptions() = 0;
    // The progress of an import of Total contacts; none where nothing shows it.
    virtual std::unique_ptr<IImportProgress> ImportProgress(int Total) {
        Q_UNUSED(Total);
        return nullptr;
    }
};

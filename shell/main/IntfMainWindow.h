#pragma once
// What the main window's command units ask of the main window: the window
// itself (the parent of the units, its actions, menus, geometry and state),
// the form factory, the guard that reports failures, the file choosers and
// the few operations on the whole frame. TFmMain implements it; a command
// unit includes this header, never the main window's own.
//
//   TExportCommands::TExportCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {}
//   Main.RunGuarded(action, [this] { ExportToVCard(); });

#include "forms/IntfFormFactory.h"

#include <QMainWindow>
#include <QString>

#include <exception>
#include <functional>

class QMdiArea;
class QObject;
class TActionCommands;
class TEmailListCommands;

// The stored contacts the person and the company editor show (0 or less:
// no editor, or a new contact): the editors a layout opens over the same
// book show them again.
struct TEditorContacts {
    qint64 Person = 0;
    qint64 Company = 0;
};

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The frame: the command units' parent, where their actions and menus live.
    virtual QMainWindow& Window() = 0;
    virtual IMainForms* FormFactory() const = 0;
    virtual QMdiArea* MdiArea() const = 0;

    // The handler of failures that reach the event loop.
    virtual void ApplicationException(QObject* sender, const std::exception& e) = 0;
    // Runs fn and hands a failure to ApplicationException.
    virtual void RunGuarded(QObject* sender, const std::function<void()>& fn) = 0;

    // Filters are "Title|*.a;*.b|...".
    virtual QString ChooseSaveFile(const QString& DefaultExt, const QString& Filter,
                                   const QString& InitialFileName) = 0;
    virtual QString ChooseOpenFile(const QString& DefaultExt, const QString& Filter, const QString& InitialDir) = 0;
    virtual QString ChooseOpenFileHere(const QString& DefaultExt, const QString& Filter) = 0;

    virtual void CloseOtherForms() = 0;
    virtual bool CanLeaveAllEditors() = 0;
    virtual bool SaveProfilesAndDisconnect() = 0;
    // After a reconnection: the preferences of the database now open.
    virtual void ReloadPreferences() = 0;
    virtual bool GbakExists() = 0;
    virtual bool IsServerDatabase() = 0;
    virtual bool IsShowInProgress() const = 0;
    // A termination request came: long work stops at its next step.
    virtual bool EndRequested() const = 0;

    // Layout profiles; its person and company editors show the contacts of
    // Shown while the book holds them (else they stay closed), a new contact
    // without one.
    virtual bool LoadLayout(const QString& Name, const TEditorContacts& Shown = {}) = 0;
    // The arrangement on the screen now as a layout text, and such a text
    // put on the screen again (the windows it names, in their places).
    virtual QString CurrentLayoutText() const = 0;
    virtual bool LoadLayoutText(const QString& Text, const TEditorContacts& Shown = {}) = 0;
    virtual void FillLayoutsMenu() = 0;

    // The units other units hand work to.
    virtual TActionCommands* ActionCommands() const = 0;
    virtual TEmailListCommands* EmailListCommands() const = 0;
    virtual void DoAction(const QString& ActionName, const QString& Value) = 0;

    void SetCurrentName(const QString& name) { CurrentName = name; }

    // What the commands share: the name of the contact the action button
    // acts for, the value it acts on, and whether the lists show the live book.
    QString CurrentName;
    QString CurrentActionValue;
    bool IsLiveData = true;
};

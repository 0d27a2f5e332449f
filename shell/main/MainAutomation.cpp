/*
 * Carries out what the automation object asks of the running program by passing each request to
 * the main window, its form factory, the automation cursor or the contact look-ups. List requests
 * load the cursor with ids and return how many there were, and a deferred request later picks its
 * id from that same cursor. The cursor and look-ups come from SetDataModule and may be unset, so
 * the methods that use them test them first.
 */
#include "main/MainAutomation.h"

#include "main/EmailListCommands.h"

#include "main/IntfMainWindow.h"
#include "forms/IntfFormFactory.h"
#include "forms/IntfListAgent.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "data/IntfAutomationCursor.h"
#include "data/IntfContactLookups.h"
#include "db/IdList.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

// The main window owns both this object and the test action, so neither is deleted by hand. The
// action sits in no menu, and a Qt shortcut works only while its action is attached to a widget,
// hence the addAction call. Unlike Factory(), the handler does nothing when there is no form
// factory.
TMainAutomation::TMainAutomation(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    setObjectName(QStringLiteral("MainAutomation"));
    // Placed in no menu: reached by its key.
    auto* testChangeLog = new QAction(QStringLiteral("A_TestChangeLog"), &Main.Window());
    testChangeLog->setObjectName(QStringLiteral("A_TestChangeLog"));
    testChangeLog->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+L")));
    Main.Window().addAction(testChangeLog);
    connect(testChangeLog, &QAction::triggered, this, [this, testChangeLog] {
        this->Main.RunGuarded(testChangeLog, [this] {
            if (auto* factory = dynamic_cast<IFormFactory*>(this->Main.FormFactory())) factory->ShowSyncTest();
        });
    });
}

// Looks the factory up again on each call, so one set after construction is still found. The
// returned reference is never null: a missing factory raises EAppError instead.
IFormFactory& TMainAutomation::Factory() const {
    auto* factory = dynamic_cast<IFormFactory*>(Main.FormFactory());
    if (!factory) throw EAppError(QStringLiteral("The main window has no form factory."));
    return *factory;
}

// Returns 0 and leaves the cursor as it was when the form is not found, is not a contact list, or
// no cursor is set. An exception ends in a warning box and also gives 0, so callers cannot tell a
// failure from an empty list.
int TMainAutomation::LoadCursor(const char* FormClass, bool Selected) {
    auto* list = dynamic_cast<IContactList*>(Factory().FindForm(QString::fromLatin1(FormClass)));
    if (!list || !Cursor) return 0;
    try {
        const QStringList ids = Selected ? list->SelectedIds() : list->ListedIds();
        Cursor->SetCursorIdTexts(ids);
        return int(ids.size());
    } catch (const Exception& e) {
        ShowMessageDlg(e.Message(), TMsgDlgType::mtWarning, mbOK);
    } catch (const std::exception& e) {
        ShowMessageDlg(QString::fromLocal8Bit(e.what()), TMsgDlgType::mtWarning, mbOK);
    }
    return 0;
}

int TMainAutomation::GetSelectedPeopleCount() { return LoadCursor("TFmNav", true); }
int TMainAutomation::GetListedPeopleCount() { return LoadCursor("TFmNav", false); }
int TMainAutomation::GetSelectedCompaniesCount() { return LoadCursor("TFmNavCompany", true); }
int TMainAutomation::GetListedCompaniesCount() { return LoadCursor("TFmNavCompany", false); }

void TMainAutomation::ShowApplication() {
    Main.Window().show();
    Main.Window().raise();
}

void TMainAutomation::RestoreApplication() {
    // showNormal is kept to a minimised or hidden window, because on a maximised one it would undo
    // the maximising.
    if (Main.Window().isMinimized() || Main.Window().isHidden()) Main.Window().showNormal();
    Main.Window().raise();
    Main.Window().activateWindow();
}

void TMainAutomation::MinimizeApplication() { Main.Window().showMinimized(); }

void TMainAutomation::RefreshNavigators() {
    IFormFactory& factory = Factory();
    factory.RefreshCompaniesList();
    factory.RefreshCompaniesInitials();
    factory.RefreshPeopleList();
    factory.RefreshPeopleInitials();
}

// The -1 goes straight to the factory, since OpenEditor drops negative ids.
void TMainAutomation::ClearPeopleEdit() { Factory().ShowPerson(-1); }
void TMainAutomation::ClearCompanyEdit() { Factory().ShowCompany(-1); }

bool TMainAutomation::GetEmailsOfActiveList(QStringList& Names, QStringList& Emails, bool SelectedOnly) {
    // The window's e-mail commands read the same list (its current child,
    // also while another program has the focus).
    TEmailListCommands* commands = Main.EmailListCommands();
    return commands && commands->GetEmailsOfActiveList(Names, Emails, SelectedOnly);
}

// The separator follows each entry, the last one too: two contacts with ";" give "N1 <E1>;N2
// <E2>;". When no list or address is found, the result is whatever pairs were filled in, usually
// an empty text.
QString TMainAutomation::GetContactsEmails(bool SelectedOnly, const QString& Separator) {
    QStringList names, emails;
    GetEmailsOfActiveList(names, emails, SelectedOnly);
    QString text;
    for (qsizetype i = 0; i < names.size() && i < emails.size(); ++i)
        text += names[i] + QStringLiteral(" <") + emails[i] + QLatin1Char('>') + Separator;
    return text;
}

// Without a cursor there is nowhere to keep the chosen ids, so the factory is not asked at all.
// The ids stay on the cursor until EndCategories replaces them with an empty text.
void TMainAutomation::BeginCategories() {
    if (!Cursor) return;
    QString ids;
    Factory().DefineContactCategories(Cursor->CompanyMode(), ids, -1);
    Cursor->SetNewContactCategoryIds(ids);
}

void TMainAutomation::EndCategories() {
    if (Cursor) Cursor->SetNewContactCategoryIds(QString());
}

void TMainAutomation::DoAction(const QString& ActionName, const QString& Value) { Main.DoAction(ActionName, Value); }

bool TMainAutomation::IsShowInProgress() { return Main.IsShowInProgress(); }

// The look-up decides which editor opens. A negative id, unset look-ups or a contact whose kind
// cannot be found opens nothing.
void TMainAutomation::OpenEditor(qint64 Id) {
    bool isCompany = false;
    if (Id < 0 || !Lookups || !Lookups->GetIsCompany(Id, isCompany)) return;
    if (isCompany)
        Factory().ShowCompany(Id);
    else
        Factory().ShowPerson(Id);
}

// A view id wins over a show index. The index is checked against the ids the cursor holds now:
// with three ids, index 3 is out of range, id stays -1 and OpenEditor ignores it.
void TMainAutomation::CarryOutDeferredShow() {
    qint64 id = -1;
    if (DeferredViewId > 0) {
        id = DeferredViewId;
    } else if (DeferredShowIndex > 0 && Cursor) {
        const QStringList ids = Cursor->CursorIdTexts();
        if (DeferredShowIndex < ids.size()) id = ParseId(ids[DeferredShowIndex]);
    }
    OpenEditor(id);
}

void TMainAutomation::ShowPerson(qint64 Id) { Factory().ShowPerson(Id); }
void TMainAutomation::ShowCompany(qint64 Id) { Factory().ShowCompany(Id); }
void TMainAutomation::QuickViewContact(qint64 Id) { Factory().QuickViewContact(Id); }

QString TMainAutomation::GetContactHtml(qint64 Id) {
    QString html;
    Factory().GetContactHtml(html, Id);
    return html;
}

void TMainAutomation::SearchContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) {
    // The cursor already holds the result; the window shows the same search.
    Factory().SearchContactsByDate(FieldName, DateBegin, DateEnd);
}

int TMainAutomation::SearchBirthdaysByPeriod(const QString& PeriodName) {
    return Factory().SearchBirthdaysByPeriod(PeriodName);
}

int TMainAutomation::SearchBirthdaysBetween(int Month1, int Day1, int Month2, int Day2) {
    return Factory().SearchBirthdaysBetween(Month1, Day1, Month2, Day2);
}

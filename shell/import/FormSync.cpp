/*
 * Turns three buttons into calls on a facade, a change-log writer and a maintenance object that
 * are handed in after construction. The pickers supply the start time for writing a log, while
 * applying a log goes through the facade and ends with its counts in the memo. Exceptions caught
 * in the button handlers end in one message box, so a failed run leaves the window usable.
 */
#include "import/FormSync.h"

#include "base/Clock.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/Exceptions.h"
#include "data/IntfMaintenance.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

TFmSync::TFmSync(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmSync"));
    setWindowTitle(QStringLiteral("Sync"));
    resize(544, 381);
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    DatePicker->setCalendarPopup(true);
    TimePicker = new QTimeEdit(this);
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    TntButton1 = new QPushButton(QStringLiteral("TntButton1"), this);
    TntButton1->setObjectName(QStringLiteral("TntButton1"));
    TntButton2 = new QPushButton(QStringLiteral("Apply Changes from Server"), this);
    TntButton2->setObjectName(QStringLiteral("TntButton2"));
    TntButton3 = new QPushButton(QStringLiteral("Clear Log Tables"), this);
    TntButton3->setObjectName(QStringLiteral("TntButton3"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(DatePicker, 0, 0);
    layout->addWidget(TimePicker, 0, 1);
    layout->addWidget(TntButton1, 1, 0);
    layout->addWidget(TntButton2, 1, 1);
    layout->addWidget(TntButton3, 1, 2);
    layout->addWidget(Memo, 2, 0, 1, 3);

    connect(TntButton1, &QPushButton::clicked, this, &TFmSync::TntButton1Click);
    connect(TntButton2, &QPushButton::clicked, this, &TFmSync::TntButton2Click);
    connect(TntButton3, &QPushButton::clicked, this, &TFmSync::TntButton3Click);
}

TFmSync::~TFmSync() = default;

// Only the first show fills the pickers with the current time. Hiding and showing the window again
// keeps the anchor the user has set.
void TFmSync::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Shown) return;
    Shown = true;
    const QDateTime now = Now();
    DatePicker->setDate(now.date());
    TimePicker->setTime(now.time());
}

// The two values are combined as local time, since no time zone is passed.
QDateTime TFmSync::Anchor() const { return QDateTime(DatePicker->date(), TimePicker->time()); }

// Turns a missing facade into an exception, so call it inside a try block, as TntButton2Click
// does.
TSyncFacade& TFmSync::Facade() {
    if (!Facade_) throw EAppError(QStringLiteral("The address book is not open."));
    return *Facade_;
}

namespace {
void ShowFailure(const Exception& e) {
    ShowMessageDlg(BoundedMessage(ExceptionReport(e)), TMsgDlgType::mtError, mbOK);
}
}  // namespace

void TFmSync::TntButton1Click() {
    // Asked for, since there is no fixed folder to write into.
    const QString file = Prompter().SaveFileName(QString(), QStringLiteral("XML file|*.xml"), QString(),
                                                 QStringLiteral("log.xml"));
    // An empty name means that no file was chosen, and nothing is written.
    if (file.isEmpty() || !WriteChangeLog_) return;
    try {
        WriteChangeLog_(file, Anchor());
    } catch (const Exception& e) {
        ShowFailure(e);
    }
}

void TFmSync::TntButton2Click() {
    const QString file = Prompter().OpenFileName(QString(), QString(), QString());
    try {
        // Fetched before the file name is looked at, so a missing facade is reported even when no
        // file was chosen.
        TSyncFacade& facade = Facade();
        if (!file.isEmpty()) {
            // The inner try keeps a failed run from skipping the rest: the messages collected so
            // far and the counts are still shown after the error box.
            try {
                facade.UpdateWithChangeLogFile(file);
            } catch (const Exception& e) {
                ShowFailure(e);
            }
            if (!facade.GetErrorMessages().isEmpty())
                ShowMessageDlg(facade.GetErrorMessages(), TMsgDlgType::mtCustom, mbOK);
        }
        // Also reached without a file; the memo then shows the facade's present counts again. With
        // 2 deletions, 1 addition and no update the lines are "Delete: 2", "New: 1", "Update: 0",
        // then the heading and the id pairs.
        QStringList lines{QStringLiteral("Delete: %1").arg(facade.DeletedCount()),
                          QStringLiteral("New: %1").arg(facade.AddedCount()),
                          QStringLiteral("Update: %1").arg(facade.UpdatedCount())};
        if (facade.AddedCount() > 0) lines << QStringLiteral("LocalID=ServerID") << facade.NewIdPairs();
        Memo->setPlainText(lines.join(u'\n'));
    } catch (const Exception& e) {
        ShowFailure(e);
    }
}

void TFmSync::TntButton3Click() {
    if (!Maintenance_) return;
    try {
        Maintenance_->ClearDeletionLogs();
    } catch (const Exception& e) {
        ShowFailure(e);
    }
}

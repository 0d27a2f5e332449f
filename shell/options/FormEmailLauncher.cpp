/*
 * Collects recipients in three list pages and passes them to one of four ways of starting a
 * message. The Add methods append to a page, and each send button reads the lists afresh, so a
 * message gets what they hold at the moment of the click. The send buttons run through Guarded,
 * which turns an exception into an error box, and reach the mail module through Mail(). Sending
 * does not empty the lists; "Clear" does, and closing destroys the window with them.
 */
#include "options/FormEmailLauncher.h"

#include "launch/EmailDm.h"
#include "forms/FormHelpers.h"
#include "base/Messages.h"
#include "settings/GlobalVar.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Tab positions for AddEntry. They must follow the order of the AddPage calls in the constructor,
// or an added entry would bring a different page to the front than the one it lands on.
enum { kPageTo, kPageCc, kPageBcc };

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row) entries << list->item(row)->text();
    return entries;
}

QListWidget* AddPage(QTabWidget* pages, const char* pageName, const char* caption, const char* listName) {
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(pageName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(listName));
    layout->addWidget(list);
    pages->addTab(page, QString::fromUtf8(caption));
    return list;
}

}  // namespace

TFmEmailLauncher::TFmEmailLauncher(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmEmailLauncher"));
    setWindowTitle(QStringLiteral("Email Launcher"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 260);

    auto* layout = new QHBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Edto = AddPage(PageControl1, "TabTo", "To", "Edto");
    EdCC = AddPage(PageControl1, "Tabcc", "CC", "EdCC");
    EdBcc = AddPage(PageControl1, "TabBcc", "BCC", "EdBcc");
    layout->addWidget(PageControl1, 1);

    auto* buttons = new QVBoxLayout;
    // Appends to the column in call order, so the stretch added between two calls separates the
    // mail buttons from "Clear" and "Close".
    auto button = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    BnEmail = button("BnEmail", "Default Emailer");
    BnOutlook = button("BnOutlook", "MS Outlook");
    BnThunderbird = button("BnThunderbird", "Mozilla Thunderbird");
    BnGmail = button("BnGmail", "Shell Mail");
    buttons->addStretch(1);
    BnClear = button("BnClear", "Clear");
    BnClose = button("BnClose", "Close");
    layout->addLayout(buttons);

    connect(BnEmail, &QPushButton::clicked, this, [this] { Guarded(&TFmEmailLauncher::BnEmailClick); });
    connect(BnOutlook, &QPushButton::clicked, this, [this] { Guarded(&TFmEmailLauncher::BnOutlookClick); });
    connect(BnThunderbird, &QPushButton::clicked, this, [this] { Guarded(&TFmEmailLauncher::BnThunderbirdClick); });
    connect(BnGmail, &QPushButton::clicked, this, [this] { Guarded(&TFmEmailLauncher::BnGmailClick); });
    connect(BnClear, &QPushButton::clicked, this, &TFmEmailLauncher::BnClearClick);
    connect(BnClose, &QPushButton::clicked, this, &QWidget::close);
    // Runs after the buttons are made because it sets their visibility.
    FormCreate();
}

void TFmEmailLauncher::FormCreate() {
    // Without station settings only the default mailer and "Shell Mail" stay visible. Where
    // Outlook is the default client, the default button is hidden, as it would do the same as the
    // Outlook button.
    const bool outlookDefault = StationSettings && StationSettings->IsOutlookDefaultMailClient();
    BnEmail->setVisible(!outlookDefault);
    BnOutlook->setVisible(StationSettings && StationSettings->IsOutlookInstalled());
    if (StationSettings) ThunderbirdPath = StationSettings->GetThunderbirdPath();
    BnThunderbird->setVisible(!ThunderbirdPath.isEmpty());
    BnGmail->setVisible(true);
}

int TFmEmailLauncher::AddEntry(int Page, QListWidget* List, const QString& Text) {
    // Page and List must belong together: the first only picks the tab to show, the second takes
    // the text. Equal texts are not merged, so adding the same address twice to an empty list
    // returns rows 0 and 1.
    PageControl1->setCurrentIndex(Page);
    List->addItem(Text);
    return List->count() - 1;
}

int TFmEmailLauncher::AddTo(const QString& Text) { return AddEntry(kPageTo, Edto, Text); }
int TFmEmailLauncher::AddCc(const QString& Text) { return AddEntry(kPageCc, EdCC, Text); }
int TFmEmailLauncher::AddBcc(const QString& Text) { return AddEntry(kPageBcc, EdBcc, Text); }

QStringList TFmEmailLauncher::ToList() const { return Entries(Edto); }
QStringList TFmEmailLauncher::CcList() const { return Entries(EdCC); }
QStringList TFmEmailLauncher::BccList() const { return Entries(EdBcc); }

TMailDataMod& TFmEmailLauncher::Mail() {
    // Order of preference: the module set with SetMailData, then the program's MailData, then one
    // made here on first need and kept for later clicks. MailData_ is a QPointer, so it turns null
    // when its module is destroyed and the next choice takes over.
    if (MailData_) return *MailData_;
    if (MailData) return *MailData;
    if (!OwnMail) OwnMail = new TMailDataMod(this);
    return *OwnMail;
}

void TFmEmailLauncher::Guarded(void (TFmEmailLauncher::*Click)()) {
    // Catches here so that no exception leaves the slot and enters Qt's event loop. The box is
    // given the class name of this window along with the error.
    try {
        (this->*Click)();
    } catch (const std::exception& e) {
        ShowMessageDlg(ApplicationExceptionText(QString::fromLatin1(metaObject()->className()), e),
                       TMsgDlgType::mtError, mbOK);
    }
}

void TFmEmailLauncher::BnEmailClick() {
    // Asked again at each click, because the visibility of the buttons was settled once in
    // FormCreate and this method can also be called directly. In the call below BCC comes last,
    // not right after CC as with the other mailers.
    if (StationSettings && StationSettings->IsOutlookDefaultMailClient()) return BnOutlookClick();
    // The desktop's mail program shows its own failures.
    Mail().SendMapiMail(ToList(), CcList(), true, QString(), QString(), QStringList(), BccList());
}

void TFmEmailLauncher::BnOutlookClick() { Mail().CreateMailItemForLists(ToList(), CcList(), BccList()); }

void TFmEmailLauncher::BnThunderbirdClick() { Mail().StartThunderbird(ThunderbirdPath, ToList(), CcList(), BccList()); }

void TFmEmailLauncher::BnGmailClick() { Mail().OpenShellMail(ToList(), CcList(), BccList()); }

void TFmEmailLauncher::BnClearClick() {
    Edto->clear();
    EdCC->clear();
    EdBcc->clear();
}

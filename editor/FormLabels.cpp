/*
 * Builds a row of fixed-width groups, each a name above a memo of lines, and a dialog that either
 * answers the lines of the group picked or lets the groups be edited. A group knows nothing of the
 * dialog: it reports through OnUse and OnGroupEnter, which AddGroup ties to Use and to
 * CurrentGroup. The Groups list and GroupLayout keep the same order, and CreateLabelsXml writes
 * the groups out in it. SetEditMode has to come before AddGroup, since a group takes over the
 * mode, and with it a shortcut or none, when it is added.
 */
#include "FormLabels.h"

#include "xml/LabelsXml.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// AddGroup gives each group this width and FitToGroups multiplies by it, so the window fits only
// while both use the same figure.
constexpr int kGroupWidth = 85;
// Groups with a shortcut: Ctrl+1 to Ctrl+9.
constexpr int kShortcutGroups = 9;
} // namespace

// ---- One group

TFrmLabel::TFrmLabel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrmLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(27);
    // panel1 has no layout, so its children stay where they are put. Button and Edit share one
    // place, and SetEditMode shows one of them at a time.
    Button = new QToolButton(panel1);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setGeometry(2, 2, 71, 22);
    Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    HLabel = new QLabel(panel1);
    HLabel->setObjectName(QStringLiteral("HLabel"));
    HLabel->move(73, 8);
    HLabel->setStyleSheet(QStringLiteral("color: blue;"));
    HLabel->hide();
    Edit = new QLineEdit(panel1);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setGeometry(2, 2, 71, 21);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    layout->addWidget(panel1);
    layout->addWidget(Memo, 1);
    Edit->installEventFilter(this);
    Memo->installEventFilter(this);
    // Passing this as the context object is what lets SetAction find and cut the connection later.
    connect(Button, &QToolButton::clicked, this, [this] {
        if (OnUse) OnUse(this);
    });
    SetEditMode(false);
}

bool TFrmLabel::eventFilter(QObject* watched, QEvent* event) {
    // The focus change is only reported; the event still goes on to the base class and to the box
    // itself.
    if (event->type() == QEvent::FocusIn && (watched == Edit || watched == Memo) && OnGroupEnter) OnGroupEnter(this);
    return QFrame::eventFilter(watched, event);
}

void TFrmLabel::SetGroupName(const QString& Name) {
    // Both boxes get the name, but GetGroupName reads Edit, so a name typed there is the one that
    // counts.
    Button->setText(Name);
    Edit->setText(Name);
}

QString TFrmLabel::GetGroupName() const { return Edit->text(); }

void TFrmLabel::SetLabels(const QString& Text) {
    QString lines = Text;
    // The pairs have to go first: replacing single CRs before them would turn each CR LF into two
    // line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo->setPlainText(lines);
}

// The lines as stored: CR LF between them.
QString TFrmLabel::GetLabels() const {
    return Memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TFrmLabel::SetEditMode(bool Value) {
    EditMode = Value;
    Edit->setVisible(Value);
    Button->setVisible(!Value);
}

void TFrmLabel::SetAction(QAction* Action) {
    // The action now answers the button's click, once.
    disconnect(Button, &QToolButton::clicked, this, nullptr);
    // From here a click on the button triggers the action, so the button and the shortcut both
    // arrive at the triggered handler below. The button also takes its text from the action.
    Button->setDefaultAction(Action);
    connect(Action, &QAction::triggered, this, [this] {
        if (OnUse) OnUse(this);
    });
}

void TFrmLabel::SetHotKeyText(const QString& Text) {
    HLabel->setText(Text);
    // No layout sizes this label, so it has to be fitted to its text by hand.
    HLabel->adjustSize();
    HLabel->show();
}

// ---- The window

TFmLabels::TFmLabels(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmLabels"));
    resize(401, 215);
    auto* layout = new QVBoxLayout(this);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedHeight(145);
    ScrollBox1->setWidgetResizable(true);
    GroupPanel = new QWidget(ScrollBox1);
    GroupLayout = new QHBoxLayout(GroupPanel);
    GroupLayout->setContentsMargins(0, 0, 0, 0);
    GroupLayout->setSpacing(0);
    GroupLayout->addStretch(1);
    ScrollBox1->setWidget(GroupPanel);
    layout->addWidget(ScrollBox1);

    auto action = [this](const char* name, const char* caption, const char* hint) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        if (*hint) a->setToolTip(QString::fromUtf8(hint));
        addAction(a);
        return a;
    };
    A_Add = action("A_Add", "&Add", "Add a group of labels");
    A_Delete = action("A_Delete", "&Delete", "Delete current group of labels");
    A_Save = action("A_Save", "&Save", "Save all");
    A_Close = action("A_Close", "&Close", "");
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, QAction* a) {
        auto* b = new QPushButton(a->text(), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(75, 25);
        b->setToolTip(a->toolTip());
        // Otherwise Enter in a name box could press one of these buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setVisible(a->isVisible()); });
        buttons->addWidget(b);
        return b;
    };
    BnAdd = button("BnAdd", A_Add);
    BnDelete = button("BnDelete", A_Delete);
    BnSave = button("BnSave", A_Save);
    buttons->addStretch(1);
    BnClose = button("BnClose", A_Close);
    layout->addLayout(buttons);

    connect(A_Add, &QAction::triggered, this, [this] { AddGroup(QStringLiteral("NewGroup"), QString()); });
    connect(A_Delete, &QAction::triggered, this, &TFmLabels::DeleteCurrentGroup);
    connect(A_Save, &QAction::triggered, this, [this] {
        if (OnSave) OnSave(this);
    });
    connect(A_Close, &QAction::triggered, this, &QDialog::reject);
    SetEditMode(false);
}

TFmLabels::~TFmLabels() {
    // The groups are child widgets and are destroyed by the base class, after the members of this
    // class are gone. A focus event at that time must not reach CurrentGroup through a handler.
    for (TFrmLabel* group : Groups) group->OnUse = group->OnGroupEnter = nullptr;
}

// Groups added earlier are not switched; they keep the mode they were added in.
void TFmLabels::SetEditMode(bool Value) {
    EditMode = Value;
    for (QAction* a : {A_Add, A_Delete, A_Save}) a->setVisible(Value);
    for (QPushButton* b : {BnAdd, BnDelete, BnSave}) b->setVisible(Value);
}

TFrmLabel* TFmLabels::AddGroup(const QString& Name, const QString& Labels) {
    auto* group = new TFrmLabel(GroupPanel);
    group->SetEditMode(EditMode);
    group->OnUse = [this](TFrmLabel* g) { Use(g); };
    group->OnGroupEnter = [this](TFrmLabel* g) { CurrentGroup = g; };
    group->setFixedWidth(kGroupWidth);
    group->SetGroupName(Name);
    group->SetLabels(Labels);
    Groups << group;
    // The last item of the layout is the stretch from the constructor. Inserting before it keeps
    // the groups packed to the left: with two groups the count is 3 and the new one goes to index
    // 2.
    GroupLayout->insertWidget(GroupLayout->count() - 1, group);
    // The new group is already in the list, so the size is its number counted from 1: the ninth
    // group gets Ctrl+9, the tenth only its button.
    if (!EditMode && Groups.size() <= kShortcutGroups) {
        const int digit = int(Groups.size());
        auto* a = new QAction(Name, this);
        a->setObjectName(QStringLiteral("Action%1").arg(digit));
        a->setToolTip(QStringLiteral("Use ") + Name);
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)));
        addAction(a);
        group->SetAction(a);
        group->SetHotKeyText(QString::number(digit % 10));
    }
    group->show();
    return group;
}

void TFmLabels::Use(TFrmLabel* Group) {
    // The lines are read from the memo at this moment, before the dialog closes.
    ChosenLabels = Group->GetLabels();
    accept();
}

void TFmLabels::DeleteCurrentGroup() {
    if (!CurrentGroup) return;
    // The group leaves the list and loses its handlers before it is hidden, because hiding it can
    // move the focus. A neighbour that then gets the focus becomes CurrentGroup, which is why that
    // is cleared beforehand and not afterwards. The widget itself lives on until the event loop
    // deletes it.
    Groups.removeOne(CurrentGroup);
    TFrmLabel* gone = CurrentGroup;
    CurrentGroup = nullptr;
    gone->OnUse = gone->OnGroupEnter = nullptr;
    gone->deleteLater();
    gone->hide();
    GroupLayout->removeWidget(gone);
}

void TFmLabels::FitToGroups() {
    // Every group in view, as far as the screen allows, and the window kept
    // where it was centred.
    const QMargins margins = layout()->contentsMargins();
    // Ten groups need 850 pixels, plus the scroll box's frame and the layout's margins. The result
    // is capped at the screen's width less 40, and the window is only ever widened, never made
    // narrower.
    const int wanted = int(Groups.size()) * kGroupWidth + 2 * ScrollBox1->frameWidth() + margins.left() +
                       margins.right();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 40 : wanted;
    const int width = qMax(this->width(), qMin(wanted, room));
    if (width == this->width()) return;
    const QPoint centre = geometry().center();
    // Resizing keeps the top left corner, so the centre moves right by half the growth; the move
    // takes that back.
    resize(width, height());
    move(pos() + centre - geometry().center());
}

QString TFmLabels::Execute() {
    FitToGroups();
    exec();
    return ChosenLabels;
}

TXmlPredefinedLabels TFmLabels::CreateLabelsXml() const {
    TXmlPredefinedLabels labels;
    labels.NewDocument();
    for (const TFrmLabel* group : Groups) labels.AddGroup(group->GetGroupName(), group->GetLabels());
    return labels;
}

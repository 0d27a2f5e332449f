#include "import/FormImportOptions.h"

#include "base/Prompter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFmImportOptions::TFmImportOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmImportOptions"));
    setWindowTitle(QStringLiteral("Options of Importing"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Contact with the same name  exists."), this);
    label->setObjectName(QStringLiteral("TntLabel1"));
    layout->addWidget(label);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto button = [this, buttons](const char* name, const char* caption, int result) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] {
            Result_ = result;
            accept();
        });
        return b;
    };
    TntButton1 = button("TntButton1", "&Update", mrYes);
    TntButton2 = button("TntButton2", "&Change name and add", mrOk);
    TntButton3 = button("TntButton3", "S&kip and continue", mrNo);
    TntButton4 = button("TntButton4", "S&top", mrCancel);
    // Enter skips the contact and goes on, the answer that changes nothing.
    TntButton3->setDefault(true);
    TntButton3->setFocus();
}

int TFmImportOptions::Execute() {
    // Closing the window stops the import like Stop.
    Result_ = mrCancel;
    // A question of the window in front, the import's progress window (modal
    // and on top) once it shows: the window manager keeps a window's dialog
    // above it and hands the dialog the keyboard, where a dialog of its own
    // could come up behind it and leave the import waiting unseen.
    QWidget* front = QApplication::activeModalWidget();
    if (front && front != this && front != parentWidget() && !isAncestorOf(front)) setParent(front, windowFlags());
    // Above the quick views of the two contacts, which stay on top.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
    });
    exec();
    return Result_;
}

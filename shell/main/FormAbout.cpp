#include "main/FormAbout.h"

#include "ProgramIcon.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFmAbout::TFmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Velmora"), this);
    name->setObjectName(QStringLiteral("LbProgram"));
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(ProgramIcon().pixmap(64, 64));
    LbVersion = new QLabel(this);
    LbVersion->setObjectName(QStringLiteral("LbVersion"));
    auto* maker = new QLabel(QStringLiteral("An address book for people and companies."), this);
    maker->setObjectName(QStringLiteral("LbMaker"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(name);
    layout->addWidget(picture);
    layout->addWidget(LbVersion);
    layout->addWidget(maker);
    layout->addWidget(buttons);
    resize(360, 220);
}

QString TFmAbout::VersionText(const QString& fileVersion) {
    return QStringLiteral("Version 6  (") + fileVersion + QStringLiteral(")");
}

void TFmAbout::showEvent(QShowEvent* event) {
    LbVersion->setText(VersionText(QCoreApplication::applicationVersion()));
    QDialog::showEvent(event);
}

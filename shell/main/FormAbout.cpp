/*
 * Builds the About dialog and fills in its version line late. The constructor puts in a default
 * program name and an empty version label. SetEdition changes the name at once but only stores the
 * version line, and showEvent writes the label at each show. An edition's version therefore has to
 * be set before the box is shown, and the file version is asked for only when no edition line is
 * stored.
 */
#include "main/FormAbout.h"

#include "ProgramIcon.h"
#include "settings/GlobalVar.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFmAbout::TFmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    LbProgram = new QLabel(QStringLiteral("Velmora"), this);
    LbProgram->setObjectName(QStringLiteral("LbProgram"));
    QFont big = LbProgram->font();
    // font() hands out a copy, so the doubled size and the bold face count only once setFont gives
    // it back to the label.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    LbProgram->setFont(big);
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
    layout->addWidget(LbProgram);
    layout->addWidget(picture);
    layout->addWidget(LbVersion);
    layout->addWidget(maker);
    layout->addWidget(buttons);
    resize(360, 220);
}

// A file version of 6.1.0 gives "Version 6  (6.1.0)", with two blanks before the bracket.
QString TFmAbout::VersionText(const QString& fileVersion) {
    return QStringLiteral("Version 6  (") + fileVersion + QStringLiteral(")");
}

void TFmAbout::SetEdition(const QString& Name, const QString& Version_) {
    LbProgram->setText(Name);
    Version = Version_;
}

void TFmAbout::showEvent(QShowEvent* event) {
    LbVersion->setText(Version.isEmpty() ? VersionText(TStationSettings::GetProgramVersion()) : Version);
    QDialog::showEvent(event);
}

#include "main/FormProgress.h"

#include "forms/FormHelpers.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TFmProgress::TFmProgress(QWidget* centreOn) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmProgress"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    resize(300, 70);
    if (centreOn) move(centreOn->geometry().center() - rect().center());
    TranslateForm(this);
}

void TFmProgress::SetCaption(const QString& text) { Label1->setText(text); }
void TFmProgress::SetPosition(int value) { ProgressBar1->setValue(value); }

/*
 * Turns a chosen order of year, month and day, plus a separator, into date patterns. The dialog
 * offers three part lists and a separator list; Execute reads them after OK and lets
 * LegacyDatePatterns build the short and the long pattern side by side. The caller's settings get
 * the separator and the short pattern, while the long one stays in the dialog object.
 */
#include "options/FormLegacyDateFormat.h"

#include "forms/FormHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLegacyDatePatterns LegacyDatePatterns(const QStringList& Parts, QChar Separator) {
    struct TPart {
        const char* Name;
        const char* Short;
        const char* Long;
    };
    // The names are matched exactly, so they must stay the same as the part names the dialog
    // stores as item data.
    static const TPart kParts[] = {{"Year", "yy", "yyyy"}, {"Month", "m", "mm"}, {"Day", "d", "dd"}};
    TLegacyDatePatterns patterns;
    for (qsizetype i = 0; i < Parts.size(); ++i) {
        // The separator depends on the position alone, before it is known whether the part
        // matches. Day, an unknown part and Year with "/" give "d//yy" and "dd//yyyy".
        if (i > 0) {
            patterns.Short += Separator;
            patterns.Long += Separator;
        }
        for (const TPart& part : kParts)
            if (Parts[i] == QLatin1String(part.Name)) {
                patterns.Short += QLatin1String(part.Short);
                patterns.Long += QLatin1String(part.Long);
            }
    }
    return patterns;
}

TFmDateFormat::TFmDateFormat(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmDateFormat"));
    setWindowTitle(QStringLiteral("Original Date Format"));
    const QStringList partNames{QStringLiteral("Year"), QStringLiteral("Month"), QStringLiteral("Day")};
    auto makeList = [&](const char* name, const QString& designed) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        // The captions may be translated; the data keeps the part's own name.
        for (const QString& part : partNames) list->addItem(part, part);
        // Selects by data, not by caption, so the starting order Day, Month, Year does not depend
        // on the language.
        list->setCurrentIndex(list->findData(designed));
        return list;
    };
    CombS1 = makeList("CombS1", QStringLiteral("Day"));
    CombS2 = makeList("CombS2", QStringLiteral("Month"));
    CombS3 = makeList("CombS3", QStringLiteral("Year"));
    Sep1 = new QLabel(QStringLiteral("/"), this);
    Sep1->setObjectName(QStringLiteral("Sep1"));
    Sep2 = new QLabel(QStringLiteral("/"), this);
    Sep2->setObjectName(QStringLiteral("Sep2"));
    CombSep = new QComboBox(this);
    CombSep->setObjectName(QStringLiteral("CombSep"));
    CombSep->addItems({QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("."), QStringLiteral(",")});
    // Connected after the items are added, so the first entry "/" being selected does not reach
    // the labels. They start with "/" for that reason; if another separator came first, their
    // starting text would have to change with it.
    connect(CombSep, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        Sep1->setText(text);
        Sep2->setText(text);
    });
    TntButton1 = new QPushButton(QStringLiteral("&OK"), this);
    TntButton1->setObjectName(QStringLiteral("TntButton1"));
    TntButton1->setDefault(true);
    TntButton2 = new QPushButton(QStringLiteral("&Cancel"), this);
    TntButton2->setObjectName(QStringLiteral("TntButton2"));
    connect(TntButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(TntButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto* parts = new QHBoxLayout;
    parts->addWidget(CombS1);
    parts->addWidget(Sep1);
    parts->addWidget(CombS2);
    parts->addWidget(Sep2);
    parts->addWidget(CombS3);
    auto* separator = new QHBoxLayout;
    auto* sepLabel = new QLabel(QStringLiteral("Date separator:"), this);
    sepLabel->setObjectName(QStringLiteral("LbSeparator"));
    separator->addWidget(sepLabel);
    separator->addWidget(CombSep);
    separator->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(TntButton1);
    buttons->addWidget(TntButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(parts);
    layout->addLayout(separator);
    layout->addLayout(buttons);
    TranslateForm(this);
}

bool TFmDateFormat::Execute(TDateFormatSettings& Format) {
    // Cancel returns before anything is written, so Format and LongDateFormat keep their former
    // values.
    if (exec() != QDialog::Accepted) return false;
    // Only the first character of the entry counts, and an empty one falls back to "/". A dialog
    // accepted untouched gives "/", "d/m/yy" and "dd/mm/yyyy".
    const QChar separator = CombSep->currentText().isEmpty() ? QChar(u'/') : CombSep->currentText().at(0);
    const TLegacyDatePatterns patterns =
        LegacyDatePatterns({CombS1->currentData().toString(), CombS2->currentData().toString(),
                            CombS3->currentData().toString()},
                           separator);
    Format.DateSeparator = separator;
    Format.ShortDateFormat = patterns.Short;
    LongDateFormat = patterns.Long;
    return true;
}

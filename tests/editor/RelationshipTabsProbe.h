#pragma once
// What a test reads of an editor's relationship tabs, and how it picks an
// entry as the user does; fixtures of both editions' books derive from it.

#include "FormPeopleBase.h"

#include <QListWidget>
#include <QStringList>
#include <QTabWidget>

struct TRelationshipTabsProbe {
    // The texts of a list, in its order.
    static QStringList Texts(QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    // The caption of the editor's tab that holds the page.
    static QString Caption(TFmPeopleBase& editor, QWidget* tab) {
        auto* pages = editor.findChild<QTabWidget*>("PageControl1");
        return pages->tabText(pages->indexOf(tab));
    }
    // Makes the last entry whose text starts with prefix the current one.
    static void Select(QListWidget* list, const QString& prefix) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(prefix)) list->setCurrentRow(i);
    }
};

#pragma once
// Answers the modal dialog that the next call opens: Step runs on it once the
// dialog's own event loop is running.
//   WhenModal([](QDialog* d) { d->accept(); });
//   factory.ChooseXmlExportOptions(options);

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

inline void WhenModal(std::function<void(QDialog*)> Step) {
    QTimer::singleShot(0, [Step] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Step(dialog);
    });
}

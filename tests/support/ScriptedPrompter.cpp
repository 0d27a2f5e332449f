/*
 * Every call records its text or caption before taking the next scripted answer, so a question
 * that finds no answer left is recorded too. The file and folder dialogs share one queue, so their
 * answers must be queued in the order the dialogs open.
 */
#include "ScriptedPrompter.h"

#include <QVariant>

int TScriptedPrompter::MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, int) {
    Messages << text;
    if (!Buttons.isEmpty()) return Buttons.dequeue();
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrOk;
}

bool TScriptedPrompter::InputQuery(const QString& caption, const QString&, QString& value, bool masked) {
    Captions << caption;
    // File dialogs add to Captions as well, so the two lists match by index only while none has
    // opened.
    Masked << masked;
    if (Inputs.isEmpty()) return false;
    const QVariant answer = Inputs.dequeue();
    if (!answer.isValid()) return false;
    value = answer.toString();
    return true;
}

QString TScriptedPrompter::OpenFileName(const QString& caption, const QString&, const QString&) {
    Captions << caption;
    return Files.isEmpty() ? QString() : Files.dequeue();
}

QString TScriptedPrompter::SaveFileName(const QString& caption, const QString&, const QString&, const QString&) {
    Captions << caption;
    return Files.isEmpty() ? QString() : Files.dequeue();
}

QString TScriptedPrompter::BrowseFolder(const QString& caption, const QString&) {
    Captions << caption;
    return Files.isEmpty() ? QString() : Files.dequeue();
}

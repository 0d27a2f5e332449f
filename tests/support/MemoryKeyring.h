#pragma once
// A keyring that keeps its passwords in memory, for one test or one process;
// with Available false it keeps nothing, as where there is no keyring.
//   TMemoryKeyring keyring;  SetKeyring(&keyring);  ...  SetKeyring(nullptr);

#include "settings/Credentials.h"

#include <QMap>
#include <QString>

class TMemoryKeyring : public IKeyring {
public:
    bool WritePassword(const QString& key, const QString& password) override {
        if (!Available) return false;
        Entries[key] = password;
        return true;
    }
    QString ReadPassword(const QString& key) override { return Entries.value(key); }
    void DeletePassword(const QString& key) override { Entries.remove(key); }
    QMap<QString, QString> Entries;
    bool Available = true;
};

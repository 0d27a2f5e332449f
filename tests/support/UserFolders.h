#pragma once
// The user's folders (HOME and the XDG configuration and data folders) moved
// into a test's own folder while it lives, and given back afterwards.
//
//   TUserFolders folders(root.path());   // HOME=root, XDG_CONFIG_HOME=root/config, ...

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class TUserFolders {
public:
    explicit TUserFolders(const QString& Root) {
        for (const char* name : kNames) Saved.append(qgetenv(name));
        qputenv("HOME", Root.toUtf8());
        qputenv("XDG_CONFIG_HOME", (Root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (Root + QStringLiteral("/share")).toUtf8());
    }
    ~TUserFolders() {
        for (int i = 0; i < 3; ++i) qputenv(kNames[i], Saved[i]);
    }
    TUserFolders(const TUserFolders&) = delete;
    TUserFolders& operator=(const TUserFolders&) = delete;

private:
    static constexpr const char* kNames[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    QList<QByteArray> Saved;
};

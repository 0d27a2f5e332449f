#pragma once
// What happens to the names of a folder while a test watches it (inotify):
// which names were created, removed, and renamed away or into place, in the
// order the kernel saw it. Shows what a writer did on the way, where only
// the end result is left to look at otherwise (a temporary name, a file
// removed before another took its name).
//
//   TFolderEvents events(folder);
//   export();
//   EXPECT_FALSE(events.Read().contains("removed All Contacts.xml"));

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

class TFolderEvents {
public:
    explicit TFolderEvents(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
                  0);
    }
    ~TFolderEvents() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFolderEvents(const TFolderEvents&) = delete;
    TFolderEvents& operator=(const TFolderEvents&) = delete;

    // The events since the last call: "created NAME", "removed NAME",
    // "moved away NAME", "moved in NAME".
    QStringList Read() {
        QStringList events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (event->mask & IN_CREATE) events << QStringLiteral("created ") + name;
                if (event->mask & IN_DELETE) events << QStringLiteral("removed ") + name;
                if (event->mask & IN_MOVED_FROM) events << QStringLiteral("moved away ") + name;
                if (event->mask & IN_MOVED_TO) events << QStringLiteral("moved in ") + name;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return events;
    }

private:
    int fd_;
};

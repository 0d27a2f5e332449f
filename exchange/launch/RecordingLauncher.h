#pragma once
// A launcher for tests: it starts nothing and records every request, and
// answers from a script. It installs itself while it lives, so the code under
// test reaches it through Launcher(). Any test folder that links the exchange
// library can use it.
//
//   TRecordingLauncher launcher;
//   MapServices().OpenMap();
//   EXPECT_EQ(launcher.OpenedUrls(), QStringList{expected});

#include "launch/Launcher.h"

#include <QList>
#include <QQueue>

struct TLaunch {
    enum TKind { lkOpenUrl, lkOpenFile, lkStart, lkStartAndWait, lkStartWatched };
    TKind Kind = lkOpenUrl;
    QString Target;           // the URL, the file or the program
    QStringList Arguments;
    QString WorkingFolder;

    bool operator==(const TLaunch& other) const = default;
};

class TRecordingLauncher : public ILauncher {
public:
    TRecordingLauncher();
    ~TRecordingLauncher() override;
    TRecordingLauncher(const TRecordingLauncher&) = delete;
    TRecordingLauncher& operator=(const TRecordingLauncher&) = delete;

    QList<TLaunch> Launches;                 // every request, in order
    // false: nothing on the desktop opens or starts what is asked; OpenUrl and
    // OpenFile say so (SayNothingOpens), as the desktop launcher does, and
    // OpenUrlOr runs its NothingOpens.
    bool Succeeds = true;
    // Answers of the opening requests (OpenUrl, OpenUrlOr, OpenFile) in
    // order; when exhausted, Succeeds answers.
    QQueue<bool> OpenAnswers;
    // Answers of StartAndWait and StartWatched (whose Ended gets it at once);
    // when exhausted: started, exit 0.
    QQueue<TProcessResult> WaitResults;

    // The targets of the requests of one kind, in order.
    QStringList Targets(TLaunch::TKind kind) const;
    QStringList OpenedUrls() const { return Targets(TLaunch::lkOpenUrl); }

    bool OpenUrlOr(const QString& url, TNothingOpens NothingOpens) override;
    bool OpenFile(const QString& path) override;
    bool StartProgram(const QString& program, const QStringList& arguments,
                      const QString& workingFolder = QString()) override;
    TProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                                const QString& workingFolder = QString()) override;
    bool StartWatched(const QString& program, const QStringList& arguments, TProcessEnded Ended) override;

private:
    TProcessResult NextResult();
    bool Opens(const TNothingOpens& NothingOpens);

    ILauncher* previous_ = nullptr;
};

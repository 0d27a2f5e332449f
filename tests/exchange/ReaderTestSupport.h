#pragma once
// What the file readers' tests share: their sample files, short mutation
// fuzzing (random byte mutations of the samples, fed to a reader that must
// return or raise one of the project's exceptions, never crash, hang or throw
// anything else; a fixed seed gives the same inputs on every run, so a failure
// names a run that can be replayed), and a list mapper for comparing records.
//
//   FuzzReader(ReadSamples("vcard", ".vcf"), 3000, 20240601, [](const QByteArray& b) { TVCardParser::ParseCards(b); });

#include "import/ReaderSupport.h"
#include "base/Exceptions.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <random>

// What fn gives for each item, in order.
template <typename T, typename F>
auto Mapped(const QList<T>& items, F fn) {
    QList<std::decay_t<decltype(fn(items.first()))>> mapped;
    for (const T& item : items) mapped.append(fn(item));
    return mapped;
}

template <typename TProblem>
QList<int> ProblemLines(const QList<TProblem>& problems) {
    return Mapped(problems, [](const TProblem& p) { return p.Line; });
}

// The files of tests/data/<folder> whose names end with suffix.
inline QList<QByteArray> ReadSamples(const QString& folder, const QString& suffix) {
    QList<QByteArray> samples;
    const QDir dir(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/") + folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(suffix)) continue;
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) samples.append(file.readAll());
    }
    return samples;
}

// One to six random edits: a byte changed, a byte of the formats' syntax
// inserted, a range deleted or repeated elsewhere, a line end inserted, the
// tail cut off.
inline QByteArray MutateBytes(QByteArray bytes, std::mt19937& rng) {
    static const char kSyntax[] = {'\r', '\n', ' ', '\t', ':', ';', ',', '=', '"', '\\', '<', '>', '#', '.', '-', '^', '\0', '\x03'};
    auto pick = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % quint64(n)); };
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        const qsizetype at = pick(bytes.size() + 1);
        switch (rng() % 7) {
        case 0:
            if (!bytes.isEmpty()) bytes[qMin(at, bytes.size() - 1)] = char(rng() & 0xFF);
            break;
        case 1: bytes.insert(at, kSyntax[pick(sizeof kSyntax)]); break;
        case 2: bytes.remove(at, 1 + pick(16)); break;
        case 3: {
            const QByteArray piece = bytes.mid(pick(bytes.size()), 1 + pick(64));
            bytes.insert(pick(bytes.size() + 1), piece);
            break;
        }
        case 4: bytes.insert(at, rng() % 2 ? "\r\n" : "\n\n"); break;
        case 5: bytes.insert(at, QByteArray(1 + pick(4), ' ')); break;
        default:
            if (rng() % 4 == 0) bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

// Feeds the samples and `runs` mutations of them to read. Returns how many
// runs raised a project exception.
inline int FuzzReader(const QList<QByteArray>& samples, int runs, quint32 seed,
                      const std::function<void(const QByteArray&)>& read) {
    EXPECT_FALSE(samples.isEmpty());
    if (samples.isEmpty()) return 0;
    std::mt19937 rng(seed);
    int raised = 0;
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs + int(samples.size()); ++run) {
        const bool original = run < samples.size();
        const QByteArray input = original ? samples[run] : MutateBytes(samples[rng() % samples.size()], rng);
        try {
            read(input);
        } catch (const Exception&) {
            ++raised;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "run " << run << " of seed " << seed << " raised a foreign exception: " << e.what();
            return raised;
        }
    }
    // A reader that is not linear in its input shows here long before it hangs.
    EXPECT_LT(timer.elapsed(), 20000) << "the fuzz runs took " << timer.elapsed() << " ms";
    return raised;
}

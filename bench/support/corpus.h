// Where the benchmarks find the Big5 corpus built by bench/make_corpus.py
// (scripts/bench.sh builds it when missing): $PLUMORA_CORPUS, else <repo>/corpus.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>

// What a benchmark reports when a corpus file is missing.
constexpr const char *kCorpusMissing =
    "Big5 corpus missing: build it with scripts/bench.sh (or python3 bench/make_corpus.py corpus), "
    "or set PLUMORA_CORPUS";

inline QString corpusPath(const char *name)
{
    const char *dir = std::getenv("PLUMORA_CORPUS");
    return QString::fromLocal8Bit(dir ? dir : PLUMORA_SOURCE_DIR "/corpus") + QLatin1Char('/') + QLatin1String(name);
}

inline QByteArray readCorpus(const char *name)
{
    QFile f(corpusPath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

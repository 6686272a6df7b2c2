// Where the benchmarks find the Big5 corpus built by make_corpus.sh:
// $PLUMORA_CORPUS, else <repo>/corpus.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>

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

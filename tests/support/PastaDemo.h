#pragma once
// The demo program folder that vorn-demo made for the tests at build time
// (pasta-demo in the tests' build folder), copied into a folder of a test's
// own: making it takes far longer than copying it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

inline void copiaPastaDemo(const QString& destino)
{
    const QDir origem(QStringLiteral(VORN_PASTA_DEMO));
    ASSERT_TRUE(QDir().mkpath(QDir(destino).filePath(QStringLiteral("bd"))));
    for (const char* f : {"VORN_Files.sqlite", "vorn.ini", "bd/portugal2002.sqlite"}) {
        const QString de = origem.filePath(QString::fromLatin1(f)),
                      para = QDir(destino).filePath(QString::fromLatin1(f));
        ASSERT_TRUE(QFile::copy(de, para)) << "the demo folder made by vorn-demo is missing: " << de.toStdString();
    }
    // The map icons.
    QDirIterator icones(origem.filePath(QStringLiteral("icones")), QDir::Files, QDirIterator::Subdirectories);
    while (icones.hasNext()) {
        const QString de = icones.next(), para = QDir(destino).filePath(origem.relativeFilePath(de));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(para).path()));
        ASSERT_TRUE(QFile::copy(de, para)) << de.toStdString();
    }
}

#pragma once
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

// Path of a file of the shared test data (../shared/data), or empty when the
// folder is absent; callers skip with GTEST_SKIP in that case.
inline QString sharedDataPath(const QString& relative)
{
    const QString path = QDir(QStringLiteral(VORN_SHARED_DATA)).filePath(relative);
    return QFileInfo::exists(path) ? path : QString();
}

#define VORN_REQUIRE_SHARED_DATA(var, relative)                                                                        \
    const QString var = sharedDataPath(relative);                                                                      \
    if (var.isEmpty()) GTEST_SKIP() << "shared test data absent: " << (relative) << " (../shared/data)"

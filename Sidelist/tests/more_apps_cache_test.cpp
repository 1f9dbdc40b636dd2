// The cache files on a full disk: an earlier copy stays whole.
#include "sidelist/loader/more_apps_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qt/file_size_limit.h"

using namespace sidelist;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write the disk cannot take leaves the metadata file as it was and nothing beside it
// (the file size limit stands in for the full disk).
TEST(MoreAppsCache, AFullDiskLeavesTheEarlierMetadataWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MoreAppsLoader loader;
    loader.cacheDirectory = dir.filePath(QStringLiteral("MoreApps"));
    const QString path = loader.cacheDirectory + QLatin1Char('/') + MoreAppsLoader::metaFileName;
    loader.saveMeta({QStringLiteral("\"v1\""), std::nullopt, 1.5});
    const QByteArray before = contentOf(path);
    ASSERT_FALSE(before.isEmpty());
    {
        lumograph::testing::FileSizeLimit fullDisk(8);
        loader.saveMeta({QStringLiteral("\"v2\""), QStringLiteral("Sun, 01 Mar 2026 08:00:00 GMT"), 2.5});
    }
    EXPECT_EQ(contentOf(path), before);
    EXPECT_EQ(QDir(loader.cacheDirectory).entryList(QDir::Files | QDir::Hidden), QStringList{MoreAppsLoader::metaFileName});
}

}  // namespace

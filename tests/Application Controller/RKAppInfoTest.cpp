/*
 * Checks how an application's version is read, first from a bundle folder or a dictionary and then
 * by application name through the data folders. Each test writes its bundles into a temporary
 * folder, so no result depends on what the machine has installed.
 */
#include "Global Declarations/RKAppInfo.h"
#include "Global Declarations/RKUtilities.h"

#include "Platform/Foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeBundle(const QString &path, const QVariantMap &info)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(platform::PropertyList::writeFile(info, QDir(path).filePath(QStringLiteral("Info.plist"))));
}

TEST(RKAppInfo, VersionOfABundleFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundle = dir.filePath(QStringLiteral("Viewer.app"));
    writeBundle(bundle, {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")}});
    const QString bare = dir.filePath(QStringLiteral("Bare"));
    ASSERT_TRUE(QDir().mkpath(bare));
    const QString file = dir.filePath(QStringLiteral("file"));
    // The temporary object creates the file and closes it again, leaving a plain file where a
    // folder is expected.
    QFile(file).open(QIODevice::WriteOnly);

    const auto info = RKAppInfo::initWithApplicationAtPath(bundle);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->appVersion(), QStringLiteral("2.1"));
    const auto bareInfo = RKAppInfo::initWithApplicationAtPath(bare);
    ASSERT_NE(bareInfo, nullptr);
    // A folder without an Info.plist still gives an object, with this text as its version; only a
    // missing path or a plain file gives null.
    EXPECT_EQ(bareInfo->appVersion(), QStringLiteral("(null)"));
    EXPECT_EQ(RKAppInfo::initWithApplicationAtPath(dir.filePath(QStringLiteral("missing"))), nullptr);
    EXPECT_EQ(RKAppInfo::initWithApplicationAtPath(file), nullptr);
    EXPECT_EQ(
        RKAppInfo::initWithInfoDictionary({{QStringLiteral("CFBundleShortVersionString"), 7}})->appVersion(),
        QStringLiteral("7"));
}

TEST(RKAppInfo, InstalledApplicationsByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    // Points at a folder that does not exist, so system-wide applications cannot answer.
    qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
    writeBundle(dir.filePath(QStringLiteral("applications/Movie Player.app")),
                {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("10.4")}});
    // Lies beside the applications folder, exactly where "../outside" would lead if the name were
    // simply joined to the path.
    writeBundle(dir.filePath(QStringLiteral("outside.app")),
                {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")}});

    EXPECT_EQ(applicationVersion(QStringLiteral("Movie Player")), QStringLiteral("10.4"));
    EXPECT_TRUE(applicationVersion(QStringLiteral("QuickTime Player")).isNull());
    EXPECT_TRUE(applicationVersion(QStringLiteral("../outside")).isNull());
    EXPECT_TRUE(applicationVersion(QString()).isNull());
}

} // namespace

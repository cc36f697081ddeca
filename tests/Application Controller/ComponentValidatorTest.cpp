/*
 * Checks which installed bundles the validator reports, by scanning real folders and catching the
 * result in a presenter instead of showing a window. The first test stores its own entry in the
 * user defaults and varies the bundle and the system version around it. The second stores nothing,
 * so the validator falls back on its built-in list.
 */
#include "Application Controller/RKComponentValidator.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A component bundle at the path with the version and identifier.
void makeBundle(const QString &path, const QString &version, const QString &identifier)
{
    // A failed assertion here returns from this helper only; the calling test still goes on to its
    // scan.
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(
        platform::PropertyList::writeFile(QVariantMap{{QStringLiteral("CFBundleVersion"), version},
                                                      {QStringLiteral("CFBundleIdentifier"), identifier}},
                                          path + QStringLiteral("/Info.plist")));
}

TEST(ComponentValidator, AComponentIsListedAtEachPathWhereItsVersionAndIdentifierMatch)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("System/Codec.component"));
    const QString second = folder.filePath(QStringLiteral("Library/Codec.component"));
    // Versions compare number by number, not as text: 503.9 is older than 503.49 because 9 is less
    // than 49, so it is listed, while 503.50 is newer and is not. Likewise system 10.10 passes the
    // entry's 10.7, and 10.6 does not.
    const struct {
        const char *what;
        const char *installed;
        const char *identifier;
        bool bothPaths;
        const char *systemVersion;
        int rows;
    } cases[] = {{"the listed version", "503.49", "com.3ivx.videocodec", false, "10.10", 1},
                 {"an older version", "503.9", "com.3ivx.videocodec", false, "10.10", 1},
                 {"a newer version", "503.50", "com.3ivx.videocodec", false, "10.10", 0},
                 {"another identifier", "503.49", "com.other.codec", false, "10.10", 0},
                 {"both paths", "503.49", "com.3ivx.videocodec", true, "10.10", 2},
                 {"a system older than the entry's", "503.49", "com.3ivx.videocodec", false, "10.6", 0},
                 {"10.10 is newer than 10.7", "503.49", "com.3ivx.videocodec", false, "10.10", 1}};
    for (const auto &c : cases) {
        // Clears the bundles of the case before; otherwise the second path from "both paths" would
        // still be there in the last case and give 2 rows instead of 1.
        QDir(folder.path()).removeRecursively();
        makeBundle(first, QString::fromLatin1(c.installed), QString::fromLatin1(c.identifier));
        if (c.bothPaths)
            makeBundle(second, QString::fromLatin1(c.installed), QString::fromLatin1(c.identifier));
        platform::UserDefaults defaults(QStringLiteral("test.componentvalidator"));
        defaults.setObject(
            QVariantMap{{QStringLiteral("ServiceInfoVersion"), QStringLiteral("1.0")},
                        {QStringLiteral("IncompatibleComponentsInfo"),
                         QVariantList{RKComponentValidator::componentInfoWithName(
                             QStringLiteral("3ivxVideoCodec"), {first, second}, QStringLiteral("503.49"),
                             QStringLiteral("com.3ivx.videocodec"), QStringLiteral("10.7"))}}},
            kServiceInfo);
        RKComponentValidator validator(defaults);
        // Set for each case, so the outcome doesn't hang on the system the test runs on.
        validator.setSystemVersion(QString::fromLatin1(c.systemVersion));
        QVariantList shown;
        // The list stays empty if the presenter is not called, which is how the cases with 0 rows
        // pass.
        validator.setPresenter([&shown](const QVariantList &found) { shown = found; });
        validator.scanForHazardeousComponents();
        EXPECT_EQ(shown.size(), c.rows) << c.what;
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown.first().toMap().value(kErrorTitle), QStringLiteral("3ivxVideoCodec")) << c.what;
            // With both paths present the rows keep the entry's order, so the first one names the
            // first path.
            EXPECT_EQ(shown.first().toMap().value(kErrorDescription), first) << c.what;
        }
    }
}

TEST(ComponentValidator, WithoutStoredServiceInformationTheBuiltInListHoldsAndFindsNothingHere)
{
    platform::UserDefaults defaults(QStringLiteral("test.componentvalidator.empty"));
    RKComponentValidator validator(defaults);
    // A flag rather than a list, so that even a call with an empty list would fail the test.
    bool shown = false;
    validator.setPresenter([&shown](const QVariantList &) { shown = true; });
    validator.scanForHazardeousComponents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(RKComponentValidator::defaultServiceInfo()
                  .value(QStringLiteral("IncompatibleComponentsInfo"))
                  .toList()
                  .size(),
              2);
}

} // namespace

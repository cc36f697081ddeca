#include "Library/RKPackageController.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class RecordingDelegate : public RKPackageControllerDelegate {
public:
    void copyDatabaseToPath(const QString &packagePath) override { databaseCopies.append(packagePath); }
    void copyImagesFromPath(const QString &oldFolder, const QString &packagePath) override
    {
        imageCopies.append({oldFolder, packagePath});
    }

    QStringList databaseCopies;
    QList<QStringList> imageCopies;
};

unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

// A home folder of its own and settings of their own, registered the way the program registers them.
class RKPackageControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.isValid());
        mApplicationId = QStringLiteral("test.library.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        mDefaults = std::make_unique<platform::UserDefaults>(mApplicationId);
        mDefaults->registerDefaults(
            {{kPackageLocationKey, defaultPackage()}, {kDownloadLocationKey, oldFolder()}});
        mDelegate = std::make_shared<RecordingDelegate>();
        mController = std::make_unique<RKPackageController>(mDelegate, *mDefaults, mHome.path());
        mToken = platform::NotificationCenter::defaultCenter().addObserver(
            kUnableToLocateLibraryPackageNotification, nullptr,
            [this](const platform::Notification &notification) {
                ++mNotifications;
                mNotificationObject = notification.object;
                mNotificationUserInfo = notification.userInfo;
            });
    }

    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(mToken); }

    QString oldFolder() const { return mHome.path() + QStringLiteral("/Pictures/Ravik"); }
    QString defaultPackage() const { return oldFolder() + QStringLiteral("/RavikLibrary.libRavik"); }

    // The setting as stored on disk, read by another instance (as the helper would).
    QString storedLocation() const
    {
        platform::UserDefaults reread(mApplicationId);
        return reread.persistentDomain().value(kPackageLocationKey).toString();
    }

    QTemporaryDir mHome;
    QString mApplicationId;
    std::unique_ptr<platform::UserDefaults> mDefaults;
    std::shared_ptr<RecordingDelegate> mDelegate;
    std::unique_ptr<RKPackageController> mController;
    platform::ObserverToken mToken = platform::ObserverToken::None;
    int mNotifications = 0;
    const void *mNotificationObject = nullptr;
    QVariantMap mNotificationUserInfo;
};

TEST_F(RKPackageControllerTest, DefaultLocationIsInTheHomeFolder)
{
    EXPECT_EQ(mController->defaultPackagePath(),
              mHome.path() + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik"));
}

TEST_F(RKPackageControllerTest, FirstLaunchCreatesThePackageForTheUserOnlyAndMigrates)
{
    mController->doInitialSettings(3);
    EXPECT_TRUE(QFileInfo(defaultPackage()).isDir());
    EXPECT_EQ(modeOf(defaultPackage()), 0700u);
    EXPECT_EQ(mDefaults->stringForKey(kPackageLocationKey), defaultPackage());
    EXPECT_EQ(storedLocation(), defaultPackage());
    EXPECT_EQ(mDelegate->databaseCopies, QStringList{defaultPackage()});
    EXPECT_EQ(mDelegate->imageCopies, (QList<QStringList>{{oldFolder(), defaultPackage()}}));
    EXPECT_EQ(mNotifications, 0);
}

TEST_F(RKPackageControllerTest, NormalLaunchRecreatesADeletedPackageWithoutMigrating)
{
    mDefaults->setObject(mHome.path() + QStringLiteral("/Elsewhere/My.libRavik"), kPackageLocationKey);
    mController->doInitialSettings(1);
    const QString path = mHome.path() + QStringLiteral("/Elsewhere/My.libRavik");
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(modeOf(path), 0700u);
    EXPECT_TRUE(mDelegate->databaseCopies.isEmpty());
    EXPECT_TRUE(mDelegate->imageCopies.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(defaultPackage()));
    EXPECT_EQ(mNotifications, 0);
}

TEST_F(RKPackageControllerTest, UpgradeMakesThePackageInsideTheOldDocumentFolder)
{
    const QString old = mHome.path() + QStringLiteral("/Old Documents");
    ASSERT_TRUE(QDir().mkpath(old));
    mDefaults->setObject(old, kDownloadLocationKey);
    mDefaults->setObject(mHome.path() + QStringLiteral("/gone/RavikLibrary.libRavik"), kPackageLocationKey);
    mController->doInitialSettings(2);
    const QString expected = old + QStringLiteral("/RavikLibrary.libRavik");
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(storedLocation(), expected);
    EXPECT_EQ(mDelegate->databaseCopies, QStringList{expected});
    EXPECT_EQ(mDelegate->imageCopies, (QList<QStringList>{{old, expected}}));
}

TEST_F(RKPackageControllerTest, AnExistingLibraryIsLeftAsItIs)
{
    struct Case {
        unsigned launchType;
    };
    for (const Case &item : {Case{1}, Case{2}, Case{3}}) {
        SCOPED_TRACE(item.launchType);
        ASSERT_TRUE(QDir().mkpath(defaultPackage()));
        ASSERT_EQ(::chmod(QFile::encodeName(defaultPackage()).constData(), 0750), 0);
        mController->doInitialSettings(item.launchType);
        EXPECT_EQ(modeOf(defaultPackage()), 0750u);
        EXPECT_TRUE(mDelegate->databaseCopies.isEmpty());
        EXPECT_TRUE(mDefaults->persistentDomain().isEmpty());
    }
    // A file where the package should be is taken unchanged as well.
    ASSERT_TRUE(QDir(defaultPackage()).removeRecursively());
    QFile file(defaultPackage());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    mController->doInitialSettings(1);
    EXPECT_TRUE(QFileInfo(defaultPackage()).isFile());
    EXPECT_EQ(mNotifications, 0);
}

TEST_F(RKPackageControllerTest, OtherLaunchTypesDoNothing)
{
    for (unsigned launchType : {0u, 4u, 100u}) {
        mController->doInitialSettings(launchType);
        EXPECT_FALSE(QFileInfo::exists(oldFolder()));
        EXPECT_TRUE(mDelegate->databaseCopies.isEmpty());
    }
}

TEST_F(RKPackageControllerTest, AnUnreachableLocationFallsBackToTheDefaultAndTellsTheUserOnce)
{
    // A package below a plain file can never be made (as on a volume that is not mounted).
    const QString blocker = mHome.path() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    mDefaults->setObject(blocker + QStringLiteral("/Volume/RavikLibrary.libRavik"), kPackageLocationKey);

    mController->doInitialSettings(1);
    EXPECT_TRUE(QFileInfo(defaultPackage()).isDir());
    EXPECT_EQ(modeOf(defaultPackage()), 0700u);
    EXPECT_EQ(storedLocation(), defaultPackage());
    EXPECT_EQ(mNotifications, 1);
    EXPECT_EQ(mNotificationObject, mController.get());
    EXPECT_TRUE(mNotificationUserInfo.isEmpty());
}

TEST_F(RKPackageControllerTest, PackageCreationReportsWhatWentWrong)
{
    const QString nested = mHome.path() + QStringLiteral("/a/b/c/Lib.libRavik");
    EXPECT_FALSE(mController->createNewPackageAtPath(nested));
    EXPECT_EQ(modeOf(nested), 0700u);
    // Parents are ordinary folders, never open to everyone.
    EXPECT_EQ(modeOf(mHome.path() + QStringLiteral("/a/b")) & 0002, 0u);
    // Already there: fine, and a folder others could write is narrowed to the user.
    ASSERT_EQ(::chmod(QFile::encodeName(nested).constData(), 0777), 0);
    EXPECT_FALSE(RKPackageController::createNewPackageAtPath(nested));
    EXPECT_EQ(modeOf(nested), 0700u);

    const QString file = mHome.path() + QStringLiteral("/plain");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const platform::Error onFile = mController->createNewPackageAtPath(file);
    ASSERT_TRUE(onFile);
    EXPECT_EQ(onFile.code(), EEXIST);
    EXPECT_EQ(onFile.userInfo().value(platform::kFilePathErrorKey).toString(), file);
    const platform::Error below = mController->createNewPackageAtPath(file + QStringLiteral("/x.libRavik"));
    ASSERT_TRUE(below);
    EXPECT_EQ(below.code(), ENOTDIR);
    EXPECT_TRUE(mController->createNewPackageAtPath(QString()));
}

TEST_F(RKPackageControllerTest, OpeningALibraryPackageAdoptsOnlyFolders)
{
    const QString opened = mHome.path() + QStringLiteral("/Shared.libRavik");
    ASSERT_TRUE(QDir().mkpath(opened));
    ASSERT_EQ(::chmod(QFile::encodeName(opened).constData(), 0777), 0);
    mController->setPackagePath(opened);
    EXPECT_EQ(storedLocation(), opened);
    EXPECT_EQ(modeOf(opened), 0700u);

    const QString file = mHome.path() + QStringLiteral("/File.libRavik");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    mController->setPackagePath(file);
    mController->setPackagePath(mHome.path() + QStringLiteral("/Missing.libRavik"));
    EXPECT_EQ(storedLocation(), opened);
}

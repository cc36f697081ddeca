#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::setStorageFolder(mFolder.path()); }
    void TearDown() override { UserDefaults::setStorageFolder({}); }

    QString fileOf(const QString &id) const
    {
        return QDir(mFolder.path()).filePath(id + "/" + id + ".plist");
    }

    QTemporaryDir mFolder;
};

} // namespace

TEST_F(UserDefaultsTest, TrailingBlankKeyIsItsOwnKey)
{
    UserDefaults defaults("com.example.Test");
    defaults.setObject(QString("/with/blank"), "PackageLoaction ");
    EXPECT_FALSE(defaults.objectForKey("PackageLoaction").isValid());
    defaults.setObject(QString("/without"), "PackageLoaction");
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults reloaded("com.example.Test");
    EXPECT_EQ(reloaded.stringForKey("PackageLoaction "), "/with/blank");
    EXPECT_EQ(reloaded.stringForKey("PackageLoaction"), "/without");
}

TEST_F(UserDefaultsTest, PersistentValuesOverRegisteredOnesWhichAreNeverStored)
{
    {
        UserDefaults defaults("com.example.Test");
        defaults.registerDefaults({{"Volume", 0.5}, {"Format", "png"}, {"Shown", true}});
        EXPECT_EQ(defaults.doubleForKey("Volume"), 0.5);
        defaults.setObject(0.75, "Volume");
        EXPECT_EQ(defaults.doubleForKey("Volume"), 0.75);
        EXPECT_EQ(defaults.stringForKey("Format"), "png");
        defaults.removeObjectForKey("Volume");
        EXPECT_EQ(defaults.doubleForKey("Volume"), 0.5);
        defaults.setObject(false, "Shown");
        ASSERT_TRUE(defaults.synchronize());
    }
    const QVariantMap stored = platform::PropertyList::readFile(fileOf("com.example.Test")).toMap();
    EXPECT_EQ(stored, (QVariantMap{{"Shown", false}}));

    UserDefaults reloaded("com.example.Test");
    EXPECT_FALSE(reloaded.boolForKey("Shown"));
    EXPECT_FALSE(reloaded.objectForKey("Format").isValid());
    reloaded.registerDefaults({{"Shown", true}, {"Format", "png"}});
    EXPECT_FALSE(reloaded.boolForKey("Shown"));
    EXPECT_EQ(reloaded.dictionaryRepresentation().value("Format"), "png");
}

TEST_F(UserDefaultsTest, TypedGettersSurviveAReload)
{
    const QVariantMap values{{"S", "text"},
                             {"I", 12},
                             {"L", qint64(1) << 40},
                             {"D", 2.5},
                             {"B", true},
                             {"A", QVariantList{1, "two"}},
                             {"M", QVariantMap{{"k", "v"}}},
                             {"Data", QByteArray("\x01\x02", 2)}};
    {
        UserDefaults defaults("com.example.Typed");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            defaults.setObject(it.value(), it.key());
    } // written on destruction
    UserDefaults reloaded("com.example.Typed");
    EXPECT_EQ(reloaded.stringForKey("S"), "text");
    EXPECT_EQ(reloaded.integerForKey("I"), 12);
    EXPECT_EQ(reloaded.integerForKey("L"), qint64(1) << 40);
    EXPECT_EQ(reloaded.doubleForKey("D"), 2.5);
    EXPECT_TRUE(reloaded.boolForKey("B"));
    EXPECT_EQ(reloaded.arrayForKey("A"), (QVariantList{1, "two"}));
    EXPECT_EQ(reloaded.dictionaryForKey("M"), (QVariantMap{{"k", "v"}}));
    EXPECT_EQ(reloaded.dataForKey("Data"), QByteArray("\x01\x02", 2));
    // Asking for the wrong kind answers the empty value, not a conversion of a container.
    EXPECT_TRUE(reloaded.arrayForKey("S").isEmpty());
    EXPECT_TRUE(reloaded.dictionaryForKey("A").isEmpty());
    EXPECT_TRUE(reloaded.stringForKey("M").isEmpty());
    EXPECT_EQ(reloaded.integerForKey("Missing"), 0);
}

TEST_F(UserDefaultsTest, ValuesAnswerBeforeARestartAsTheyWillAfterIt)
{
    UserDefaults defaults("com.example.Normal");
    QVariantHash hash{{"k", 1}};
    defaults.setObject(hash, "Hash");
    defaults.setObject(QStringList{"a", "b"}, "Names");
    EXPECT_EQ(defaults.dictionaryForKey("Hash"), (QVariantMap{{"k", 1}}));
    EXPECT_EQ(defaults.arrayForKey("Names"), (QVariantList{"a", "b"}));
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reloaded("com.example.Normal");
    EXPECT_EQ(reloaded.persistentDomain(), defaults.persistentDomain());
}

TEST_F(UserDefaultsTest, TwoApplicationsKeepSeparateFiles)
{
    UserDefaults helper("com.example.Helper");
    helper.setObject("helper", "Who");
    ASSERT_TRUE(helper.synchronize());
    UserDefaults main("com.example.Main");
    main.setObject("main", "Who");
    ASSERT_TRUE(main.synchronize());
    EXPECT_EQ(UserDefaults("com.example.Helper").stringForKey("Who"), "helper");
    EXPECT_EQ(UserDefaults("com.example.Main").stringForKey("Who"), "main");
}

TEST_F(UserDefaultsTest, WritersOfOneFileKeepEachOthersKeys)
{
    UserDefaults helper("com.example.Shared");
    UserDefaults reader("com.example.Shared"); // the other application, reading the same file
    helper.setObject("1.2", "HelperVersion");
    helper.setObject(1, "Gone");
    ASSERT_TRUE(helper.synchronize());
    EXPECT_FALSE(reader.objectForKey("HelperVersion").isValid()); // not until it synchronizes
    reader.setObject("png", "PrefixFormat");
    ASSERT_TRUE(reader.synchronize());
    EXPECT_EQ(reader.stringForKey("HelperVersion"), "1.2");
    reader.removeObjectForKey("Gone");
    ASSERT_TRUE(reader.synchronize());

    ASSERT_TRUE(helper.synchronize());
    EXPECT_EQ(helper.persistentDomain(), (QVariantMap{{"HelperVersion", "1.2"}, {"PrefixFormat", "png"}}));
}

namespace {
QStringList gWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        gWarnings << message;
}
} // namespace

TEST_F(UserDefaultsTest, CorruptFileIsMovedAsideAndDefaultsUsed)
{
    const QString path = fileOf("com.example.Corrupt");
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Hot";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    gWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    UserDefaults defaults("com.example.Corrupt");
    qInstallMessageHandler(previous);
    ASSERT_EQ(gWarnings.size(), 1);
    EXPECT_TRUE(gWarnings.first().contains("moved aside")) << gWarnings.first().toStdString();
    defaults.registerDefaults({{"HotKey", 5}});
    EXPECT_EQ(defaults.integerForKey("HotKey"), 5);
    EXPECT_FALSE(QFile::exists(path));

    const QStringList aside = QDir(QFileInfo(path).path()).entryList({"com.example.Corrupt.plist.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(QFileInfo(path).path()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    defaults.setObject(7, "HotKey");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults("com.example.Corrupt").integerForKey("HotKey"), 7);
}

TEST_F(UserDefaultsTest, NonDictionaryFileCountsAsCorrupt)
{
    const QString path = fileOf("com.example.Array");
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(platform::PropertyList::writeFile(QVariantList{1, 2}, path));
    UserDefaults defaults("com.example.Array");
    EXPECT_TRUE(defaults.persistentDomain().isEmpty());
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({"*.corrupt-*"}).size(), 1);
}

TEST_F(UserDefaultsTest, UnstorableValueIsRefusedAndOthersStillSave)
{
    UserDefaults defaults("com.example.Refuse");
    defaults.setObject(QVariant::fromValue(QPointF(1, 2)), "Point");
    defaults.setObject(1, "Fine");
    EXPECT_FALSE(defaults.objectForKey("Point").isValid());
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, StorageFolderComesFromTheEnvironmentWithoutASetter)
{
    UserDefaults::setStorageFolder({});
    const QByteArray before = qgetenv("RAVIK_DEFAULTS_DIR");
    qputenv("RAVIK_DEFAULTS_DIR", mFolder.path().toUtf8());
    EXPECT_EQ(UserDefaults("com.example.Env").filePath(), fileOf("com.example.Env"));
    qputenv("RAVIK_DEFAULTS_DIR", before);
}

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Bundle;

TEST(Bundle, MainBundleReadsItsInfo)
{
    const Bundle &bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.resourcePath(), QDir(qEnvironmentVariable("RAVIK_RESOURCES_DIR")).absolutePath());
    EXPECT_EQ(bundle.bundleIdentifier(), "com.brightfold.Ravik");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(platform::kBundleShortVersionKey).toString(), "3.0");
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey(platform::kBundleVersionKey).toString().isEmpty());
}

TEST(Bundle, PathForResource)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("Sub");
    for (const char *name : {"ToolList.plist", "Sub/Image.png", "Plain"}) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir outside;
    QFile outsideFile(QDir(outside.path()).filePath("Secret"));
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    const Bundle bundle(folder.path());
    struct Case {
        QString name, type, subdirectory;
        bool found;
    };
    const Case cases[] = {
        {"ToolList", "plist", {}, true},
        {"ToolList.plist", {}, {}, true},
        {"ToolList", ".plist", {}, true},
        {"Image", "png", "Sub", true},
        {"Plain", {}, {}, true},
        {"Missing", "plist", {}, false},
        {"ToolList", "xml", {}, false},
        {"Sub", {}, {}, false}, // a folder is no resource
        {"../" + QFileInfo(outside.path()).fileName() + "/Secret", {}, {}, false},
        {"Secret", {}, "../" + QFileInfo(outside.path()).fileName(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + "." + c.type).toStdString());
        const QString path = bundle.pathForResource(c.name, c.type, c.subdirectory);
        EXPECT_EQ(!path.isEmpty(), c.found);
        if (c.found) {
            EXPECT_TRUE(QFile::exists(path));
        }
    }
    EXPECT_TRUE(bundle.infoDictionary().isEmpty());
}

TEST(Localization, KnownKeysAndMissingKeys)
{
    EXPECT_EQ(platform::localized("OK"), "OK");
    EXPECT_EQ(platform::localized("NO_SUCH_KEY_ANYWHERE"), "NO_SUCH_KEY_ANYWHERE");
    EXPECT_EQ(platform::localized("OK", "NoSuchTable"), "OK");
}

TEST(Localization, ReadsTheStringsForm)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("T.strings");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF/* heading */\n"
               "\"A\" = \"Alpha\";\n"
               "// line comment\n"
               "\"B\"=\"Say \\\"hi\\\"\\n\\tnow \\U00e9\";\n"
               "\"TRAILING \" = \"blank\";\n"
               "\"C\" = \"broken\"\n"
               "\"D\" = \"after the error\";\n");
    file.close();
    const QHash<QString, QString> table = platform::readStringsTable(path);
    EXPECT_EQ(table.value("A"), "Alpha");
    EXPECT_EQ(table.value("B"), QString::fromUtf8("Say \"hi\"\n\tnow é"));
    EXPECT_EQ(table.value("TRAILING "), "blank");
    EXPECT_FALSE(table.contains("TRAILING"));
    EXPECT_FALSE(table.contains("C"));
    EXPECT_FALSE(table.contains("D"));
}

#include "Platform/Update/TreeExchange.h"
#include "Platform/Update/UpdateSignature.h"
#include "Platform/Update/ZipUnpacker.h"
#include "support/TestSupport.h"
#include "support/Update/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace updatefixtures;
using testsupport::fileDigests;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UpdateSignatureTest, OnlyTheKeysOwnSignatureOfTheSameBytesVerifies)
{
    const KeyPair key;
    const KeyPair other;
    const QByteArray message = "<plist>the description</plist>";
    const QByteArray signature = key.sign(message);
    EXPECT_TRUE(platform::verifyDetachedSignature(message, signature, key.publicKey));
    EXPECT_FALSE(platform::verifyDetachedSignature(message + " ", signature, key.publicKey));
    EXPECT_FALSE(platform::verifyDetachedSignature(message, other.sign(message), key.publicKey));
    EXPECT_FALSE(platform::verifyDetachedSignature(message, signature.left(63), key.publicKey));
    EXPECT_FALSE(platform::verifyDetachedSignature(message, signature, QByteArray()));
    EXPECT_FALSE(platform::verifyDetachedSignature(message, QByteArray(64, '\0'), key.publicKey));
}

TEST(UpdateSignatureTest, AKeyIsReadFromBase64OrHexadecimal)
{
    const KeyPair key;
    EXPECT_EQ(platform::publicKeyFromText(key.publicKey.toBase64()), key.publicKey);
    EXPECT_EQ(platform::publicKeyFromText(" " + key.publicKey.toHex() + "\n"), key.publicKey);
    EXPECT_TRUE(platform::publicKeyFromText("").isEmpty());
    EXPECT_TRUE(platform::publicKeyFromText(key.publicKey.left(31).toBase64()).isEmpty());
    EXPECT_TRUE(platform::publicKeyFromText("not a key at all, not at all!!").isEmpty());
}

TEST(ZipUnpackerTest, PlainFilesAndFoldersUnpackWithTheirExecutableBit)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(
        writeZip(archive, {{QStringLiteral("bin/"), {}, S_IFDIR | 0755},
                           {QStringLiteral("bin/Ravik"), "#!/bin/sh\n", S_IFREG | 0755},
                           {QStringLiteral("share/ravik/resources/Info.plist"), "<plist/>", S_IFREG | 0600},
                           {QStringLiteral("./share/./notes.txt"), "notes", 0}}));
    const QString target = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(target));
    platform::Error error;
    ASSERT_TRUE(platform::unpackZipArchive(archive, target, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(readAll(target + QStringLiteral("/bin/Ravik")), "#!/bin/sh\n");
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/bin/Ravik")).isExecutable());
    EXPECT_EQ(readAll(target + QStringLiteral("/share/ravik/resources/Info.plist")), "<plist/>");
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/share/ravik/resources/Info.plist")).isExecutable());
    EXPECT_TRUE(
        QFileInfo(target + QStringLiteral("/share/ravik/resources/Info.plist")).permission(QFile::ReadOther));
    EXPECT_EQ(readAll(target + QStringLiteral("/share/notes.txt")), "notes");
}

TEST(ZipUnpackerTest, AnEntryOutsideTheFolderOrALinkRefusesTheWholeArchiveBeforeAnythingIsWritten)
{
    struct Case {
        const char *what;
        ZipEntry bad;
        qint64 code;
    };
    const QList<Case> cases = {
        {"climbing out", {QStringLiteral("../x"), "planted"}, platform::kZipEntryOutside},
        {"climbing out deeper", {QStringLiteral("bin/../../x"), "planted"}, platform::kZipEntryOutside},
        {"absolute", {QStringLiteral("/tmp/x"), "planted"}, platform::kZipEntryOutside},
        {"a link", {QStringLiteral("bin/link"), "/etc/passwd", S_IFLNK | 0777}, platform::kZipEntryNotPlain},
        {"a device", {QStringLiteral("bin/device"), "", S_IFCHR | 0600}, platform::kZipEntryNotPlain},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("bad.zip"));
        ASSERT_TRUE(writeZip(archive, {{QStringLiteral("bin/Ravik"), "program", S_IFREG | 0755}, c.bad}))
            << c.what;
        const QString target = dir.filePath(QStringLiteral("out/inner"));
        ASSERT_TRUE(QDir().mkpath(target));
        const auto before = fileDigests(dir.path());
        platform::Error error;
        EXPECT_FALSE(platform::unpackZipArchive(archive, target, &error)) << c.what;
        EXPECT_EQ(error.code(), c.code) << c.what;
        EXPECT_EQ(fileDigests(dir.path()), before) << c.what;
    }
}

TEST(ZipUnpackerTest, AnExistingNameIsNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(writeZip(archive, {{QStringLiteral("Ravik"), "new"}}));
    const QString target = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(target));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, target + QStringLiteral("/Ravik")));
    EXPECT_FALSE(platform::unpackZipArchive(archive, target));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

TEST(ZipUnpackerTest, ADamagedArchiveFails)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(writeZip(archive, {{QStringLiteral("Ravik"), QByteArray(100000, 'x')}}));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    file.resize(0);
    file.write(bytes.left(bytes.size() / 2));
    file.close();
    const QString target = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(target));
    EXPECT_FALSE(platform::unpackZipArchive(archive, target));
}

TEST(TreeExchangeTest, TwoFoldersSwapTheirNamesInOneStep)
{
    QTemporaryDir dir;
    const QString install = dir.filePath(QStringLiteral("Ravik"));
    ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("/bin")));
    QFile old(install + QStringLiteral("/bin/version"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    platform::Error error;
    const QString staged = platform::makeSiblingFolder(install, QStringLiteral("update"), &error);
    ASSERT_FALSE(staged.isEmpty()) << error.localizedDescription().toStdString();
    EXPECT_EQ(QFileInfo(staged).absolutePath(), QFileInfo(install).absolutePath());
    EXPECT_TRUE(QFileInfo(staged).fileName().startsWith(QStringLiteral(".Ravik-update-")));
    EXPECT_EQ(QFileInfo(staged).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    QFile fresh(staged + QStringLiteral("/version"));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("new");
    fresh.close();
    ASSERT_TRUE(platform::exchangePaths(staged, install, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(readAll(install + QStringLiteral("/version")), "new");
    EXPECT_EQ(readAll(staged + QStringLiteral("/bin/version")), "old");
    EXPECT_FALSE(platform::exchangePaths(staged, dir.filePath(QStringLiteral("missing"))));
}

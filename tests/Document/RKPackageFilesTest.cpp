#include "Document/RKPackageFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

TEST(RKPackageFilesTest, OutsideNamesBecomeOneComponentWithRoomForTheExtension)
{
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral(" Title. "), QStringLiteral(" Title. ")},
        {QString(), QStringLiteral("Untitled")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RKPackageFiles::safeFileName(c.name), c.expected) << c.name.toStdString();

    const QString longName = QString(150, QChar(0x65E5)); // 450 bytes in UTF-8
    const QString shortened = RKPackageFiles::safeFileName(longName);
    EXPECT_TRUE(longName.startsWith(shortened));
    EXPECT_LE((shortened + QStringLiteral(" copy 99.webarchive")).toUtf8().size(), 255);
}

TEST(RKPackageFilesTest, AnExistingDestinationIsReplacedOnlyByACompleteCopy)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Source.ravik"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/Original")));
    ASSERT_TRUE(writeText(source + QStringLiteral("/Summary.plist"), "new"));
    ASSERT_TRUE(writeText(source + QStringLiteral("/Original/a.png"), "picture"));
    const QString destination = dir.filePath(QStringLiteral("Export.ravik"));
    ASSERT_TRUE(writeText(destination, "old file in the way"));

    ASSERT_TRUE(RKPackageFiles::replaceItemWithCopy(source, destination));
    EXPECT_EQ(readAll(destination + QStringLiteral("/Summary.plist")), QByteArray("new"));
    EXPECT_EQ(readAll(destination + QStringLiteral("/Original/a.png")), QByteArray("picture"));
    EXPECT_EQ(RKPackageFiles::folderEntries(dir.path()),
              (QStringList{QStringLiteral("Export.ravik"), QStringLiteral("Source.ravik")}))
        << "no partial or replaced copies left behind";

    // A copy that cannot be completed (a socket cannot be opened as a file) leaves the destination as it was.
    const QString socketPath = source + QStringLiteral("/Original/socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_TRUE(writeText(source + QStringLiteral("/Summary.plist"), "newer"));
    EXPECT_FALSE(RKPackageFiles::replaceItemWithCopy(source, destination));
    ::close(fd);
    EXPECT_EQ(readAll(destination + QStringLiteral("/Summary.plist")), QByteArray("new"));
    EXPECT_EQ(readAll(destination + QStringLiteral("/Original/a.png")), QByteArray("picture"));
    EXPECT_EQ(RKPackageFiles::folderEntries(dir.path()).size(), 2);
}

TEST(RKPackageFilesTest, FolderEntriesAreListedByName)
{
    QTemporaryDir dir;
    for (const char *name : {"b.png", ".a", "a.png"})
        ASSERT_TRUE(writeText(dir.filePath(QString::fromLatin1(name)), "x"));
    EXPECT_EQ(RKPackageFiles::folderEntries(dir.path()),
              (QStringList{QStringLiteral(".a"), QStringLiteral("a.png"), QStringLiteral("b.png")}));
    EXPECT_TRUE(RKPackageFiles::folderEntries(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

} // namespace

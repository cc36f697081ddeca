#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/ProcessInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }
    QString path(const QString &name) const { return mFolder.filePath(name); }

    QTemporaryDir mFolder;
};

TEST_F(FileSystemTest, FreeSpaceOfAVolumeAndTheReasonWhenThereIsNone)
{
    EXPECT_GT(platform::availableDiskSpace(mFolder.path()).value_or(0), 0);
    platform::Error error;
    EXPECT_FALSE(platform::availableDiskSpace(path(QStringLiteral("missing/deeper")), &error));
    EXPECT_EQ(error.domain(), platform::kPOSIXErrorDomain);
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_EQ(error.userInfo().value(platform::kFilePathErrorKey).toString(),
              path(QStringLiteral("missing/deeper")));
}

TEST_F(FileSystemTest, ModesAreExactWhateverTheUmask)
{
    const mode_t previous = ::umask(077);
    const QString file = path(QStringLiteral("data.db"));
    EXPECT_TRUE(platform::createFileWithMode(file, 0640));
    EXPECT_EQ(modeOf(file), 0640);
    EXPECT_TRUE(platform::createFileWithMode(file, 0600)) << "an existing file gets the mode too";
    EXPECT_EQ(modeOf(file), 0600);

    const QString package = path(QStringLiteral("a/b/Library.pkg"));
    EXPECT_TRUE(platform::createFolderPath(package, 0700, 0755));
    EXPECT_EQ(modeOf(package), 0700);
    EXPECT_EQ(modeOf(path(QStringLiteral("a/b"))), 0755 & ~077);
    EXPECT_TRUE(platform::createFolderPath(package, 0750, 0755)) << "an existing folder gets the mode too";
    EXPECT_EQ(modeOf(package), 0750);
    ::umask(previous);
}

TEST_F(FileSystemTest, AFileInTheWayOfAFolderIsAnError)
{
    const QString file = path(QStringLiteral("plain"));
    ASSERT_TRUE(platform::createFileWithMode(file, 0600));
    const struct {
        QString path;
        qint64 code;
    } cases[] = {{file, EEXIST}, {file + QStringLiteral("/below"), ENOTDIR}, {QString(), ENOENT}};
    for (const auto &c : cases) {
        platform::Error error;
        EXPECT_FALSE(platform::createFolderPath(c.path, 0700, 0755, &error)) << c.path.toStdString();
        EXPECT_EQ(error.code(), c.code) << c.path.toStdString();
        EXPECT_EQ(error.userInfo().value(platform::kFilePathErrorKey).toString(), c.path);
    }
    EXPECT_FALSE(platform::isWritablePath(path(QStringLiteral("missing"))));
    EXPECT_TRUE(platform::isWritablePath(file));
}

TEST_F(FileSystemTest, TagsGoIntoTheDesktopsAttribute)
{
    const QString file = path(QStringLiteral("tagged.png"));
    ASSERT_TRUE(platform::createFileWithMode(file, 0600));
    platform::Error error;
    if (!platform::setFileTags(file, {QStringLiteral("Work"), QStringLiteral("Ünïcode")}, &error)) {
        ASSERT_EQ(error.code(), ENOTSUP) << error.localizedDescription().toStdString();
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    }
    char value[64] = {};
    const ssize_t size =
        ::getxattr(QFile::encodeName(file).constData(), "user.xdg.tags", value, sizeof value);
    EXPECT_EQ(QByteArray(value, int(size)), QStringLiteral("Work,Ünïcode").toUtf8());
    EXPECT_EQ(platform::fileTags(file), (QStringList{QStringLiteral("Work"), QStringLiteral("Ünïcode")}));
    EXPECT_TRUE(platform::fileTags(path(QStringLiteral("missing"))).isEmpty());

    EXPECT_FALSE(platform::setFileTags(path(QStringLiteral("missing")), {QStringLiteral("x")}, &error));
    EXPECT_EQ(error.code(), ENOENT);
}

TEST_F(FileSystemTest, TemporaryFilesLiveInAFolderOfTheUsersOwnThatNeverFollowsALink)
{
    // The runtime folder of this test alone, so nothing of another run is in the way.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString own = path(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(platform::setPathMode(own, 0700));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
    const QString folder = platform::privateTemporaryFolder(QStringLiteral("Copies"));
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(own + u'/'));
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(QFileInfo(folder).absolutePath()), 0700);
    EXPECT_EQ(platform::privateTemporaryFolder(QStringLiteral("Copies")), folder) << "found again as it is";

    // A link put where a folder is expected is refused, not followed.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, QFileInfo(folder).absolutePath() + QStringLiteral("/Planted")));
    platform::Error error;
    EXPECT_TRUE(platform::privateTemporaryFolder(QStringLiteral("Planted"), &error).isEmpty());
    EXPECT_EQ(error.code(), ELOOP);

    // Clearing removes links themselves: what they point to stays.
    QFile kept(elsewhere + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/inner/link")));
    ASSERT_TRUE(QFile::link(kept.fileName(), folder + QStringLiteral("/file-link")));
    EXPECT_TRUE(platform::clearFolder(folder));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_TRUE(QFileInfo::exists(kept.fileName()));

    // At the start of the one running instance, what earlier runs left in every one of its folders goes.
    QFile copy(platform::privateTemporaryFolder(QStringLiteral("Clipboard")) + QStringLiteral("/Shot.png"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    EXPECT_TRUE(platform::clearPrivateTemporaryFolders());
    EXPECT_TRUE(QDir(QFileInfo(folder).absolutePath())
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(QFileInfo::exists(kept.fileName()));
    qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST_F(FileSystemTest, UniqueFilePathsStayInTheirFolderAndNeverReuseAName)
{
    struct Case {
        QString name;
        QString expected;
    };
    const QString folder = mFolder.path();
    QFile taken(path(QStringLiteral("Shot.png")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const Case cases[] = {
        {QStringLiteral("Shot"), QStringLiteral("Shot 2.png")},
        {QStringLiteral("Other"), QStringLiteral("Other.png")},
        {QStringLiteral("../x"), QStringLiteral(".._x.png")},
        {QStringLiteral("a\nb\x01"), QStringLiteral("a_b_.png")},
        {QString(), QStringLiteral("Untitled.png")},
    };
    for (const Case &test : cases) {
        const QString unique = platform::uniqueFilePath(folder, test.name, QStringLiteral("png"));
        EXPECT_EQ(unique, folder + u'/' + test.expected) << test.name.toStdString();
    }
    // A 4 KiB name is cut to fit with its extension and a number.
    const QString longPath = platform::uniqueFilePath(folder, QString(4096, u'n'), QStringLiteral("png"));
    EXPECT_EQ(QFileInfo(longPath).absolutePath(), folder);
    EXPECT_LE(QFile::encodeName(QFileInfo(longPath).fileName()).size(), 255);
    EXPECT_TRUE(longPath.endsWith(QStringLiteral(".png")));
}

TEST_F(FileSystemTest, UniqueFilesAreCreatedPrivateAndPassOverEveryNameThatIsTaken)
{
    const QString folder = mFolder.filePath(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = path(QStringLiteral("outside"));
    // Taken in three ways: a file, a link to a file outside, a dangling link whose target would appear.
    QFile taken(folder + QStringLiteral("/Shot.png"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/Shot 2.png")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("appears")), folder + QStringLiteral("/Shot 3.png")));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const QString created = platform::createUniqueFile(folder, QStringLiteral("Shot"), QStringLiteral("png"));
    EXPECT_EQ(created, folder + QStringLiteral("/Shot 4.png"));
    EXPECT_FALSE(QFileInfo(created).isSymLink());
    EXPECT_EQ(QFileInfo(created).size(), 0);
    EXPECT_EQ(modeOf(created), 0600);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("appears"))));
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    // A hostile name stays in the folder.
    EXPECT_EQ(platform::createUniqueFile(folder, QStringLiteral("../x"), QStringLiteral("png")),
              folder + QStringLiteral("/.._x.png"));

    platform::Error error;
    EXPECT_TRUE(platform::createUniqueFile(path(QStringLiteral("missing")), QStringLiteral("Shot"),
                                           QStringLiteral("png"), &error)
                    .isEmpty());
    EXPECT_EQ(error.code(), ENOENT);
}

TEST_F(FileSystemTest, ACopyIsWholeAndNeverReplacesOrFollowsWhatIsThere)
{
    // Larger than one step of the kernel's copy and of the buffer it falls back to.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype index = 0; index < bytes.size(); ++index)
        bytes[index] = char(index * 7 % 251);
    const QString source = path(QStringLiteral("source.png"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ASSERT_TRUE(platform::setPathMode(source, 0640));
    const QString copy = path(QStringLiteral("copy.png"));
    ASSERT_TRUE(platform::copyFile(source, copy));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytes);
    EXPECT_EQ(modeOf(copy), 0640);

    const QString kept = path(QStringLiteral("kept"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    ASSERT_TRUE(QFile::link(path(QStringLiteral("appears")), path(QStringLiteral("dangling"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder"))));
    const struct {
        const char *what;
        QString from;
        QString to;
        int code;
    } refused[] = {
        {"a file there", source, kept, EEXIST},
        {"a dangling link there", source, path(QStringLiteral("dangling")), EEXIST},
        {"no source", path(QStringLiteral("missing")), path(QStringLiteral("new")), ENOENT},
        {"a folder as source", path(QStringLiteral("folder")), path(QStringLiteral("new")), EISDIR},
    };
    for (const auto &test : refused) {
        SCOPED_TRACE(test.what);
        platform::Error error;
        EXPECT_FALSE(platform::copyFile(test.from, test.to, &error));
        EXPECT_EQ(error.code(), test.code);
    }
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("appears"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new"))));
}

TEST_F(FileSystemTest, ALinkedFileKeepsItsBytesWhenTheOtherNameIsReplacedWhole)
{
    const QString original = path(QStringLiteral("picture.png"));
    const QString backup = path(QStringLiteral("backup.png"));
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QSaveFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    };
    ASSERT_TRUE(write(original, "first"));
    ASSERT_TRUE(platform::linkOrCopyFile(original, backup));
    ASSERT_TRUE(write(original, "second"));
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first"));
    platform::Error error;
    EXPECT_FALSE(platform::linkOrCopyFile(original, backup, &error)) << "what is there stays";
    EXPECT_EQ(error.code(), EEXIST);
}

// Large data goes out in pieces: every byte in its place whatever the size, and a device that stops
// taking bytes part of the way ends the write as a failure.
TEST_F(FileSystemTest, DataWrittenInPiecesArrivesWholeAndARefusalPartWayIsAFailure)
{
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1), qsizetype(1 << 20), qsizetype((5 << 20) / 2 + 1)}) {
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char((i * 7919) >> 5);
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        EXPECT_TRUE(platform::writeInPieces(buffer, data)) << size;
        EXPECT_EQ(buffer.data(), data) << size;
    }
    // A device that is full after two and a half megabytes, part of the way through a piece.
    struct FullAfter : QIODevice {
        qint64 room = (5 << 20) / 2;
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *, qint64 size) override
        {
            const qint64 taken = std::min(size, room);
            room -= taken;
            return taken > 0 ? taken : -1;
        }
    } full;
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_FALSE(platform::writeInPieces(full, QByteArray(qsizetype(7) << 19, 'x')));
}

TEST(ProcessInfoTest, ThisProcessIsListedUnderItsExecutable)
{
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(platform::runningProcessIds().contains(self));
    EXPECT_EQ(platform::processExecutableName(self),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_TRUE(platform::runningProcessIds().contains(platform::parentProcessId()));
    EXPECT_TRUE(platform::processExecutableName(0).isNull());
    EXPECT_TRUE(platform::processExecutableName(-5).isNull());
    EXPECT_FALSE(platform::userHomeDirectory().isEmpty());
}

} // namespace

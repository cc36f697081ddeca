// The pictures a package carries as a person meets them: an imported movie's thumbnail, in its package and
// in the grid, and every package's thumbnail named as the folder's picture where file managers look.
#include "Application Controller/RavikMovieProgramFixture.h"
#include "support/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSettings>
#include <QUrl>

namespace {

class RavikPackagePictures : public movieprogram::RavikMovieProgram {
protected:
    static QString thumbnailOf(const QString &package)
    {
        return package + QStringLiteral("/Thumbnail/Thumbnail.png");
    }

    // The picture Dolphin shows for the folder: the icon of its ".directory" entry.
    static QString directoryEntryIcon(const QString &package)
    {
        QSettings entry(package + QStringLiteral("/.directory"), QSettings::IniFormat);
        return entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
    }

    // What GIO's tool says of the folder's custom icon, with the programs' bus and home.
    QString customIcon(const QString &package) const
    {
        QProcess gio;
        gio.setProcessEnvironment(mEnvironment);
        gio.start(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                          QStringLiteral("metadata::custom-icon"), package});
        if (!gio.waitForFinished(30000))
            return {};
        for (const QString &line : QString::fromUtf8(gio.readAllStandardOutput()).split(u'\n'))
            if (line.trimmed().startsWith(QStringLiteral("metadata::custom-icon:")))
                return line.section(QStringLiteral("metadata::custom-icon:"), 1).trimmed();
        return {};
    }

    static int redPoints(const QImage &image)
    {
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += movieprogram::isMovieRed(image.pixel(x, y));
        return red;
    }
};

} // namespace

TEST_F(RavikPackagePictures, AnImportedMovieKeepsItsThumbnailInItsPackageAndShowsItInTheGrid)
{
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(320, 240)));
    ASSERT_EQ(moviePackages().size(), 1);
    const QString package = moviePackages().first();
    // Written at the import: the movie's first frame, its red band at the top.
    const QImage thumbnail(thumbnailOf(package));
    ASSERT_FALSE(thumbnail.isNull()) << package.toStdString();
    EXPECT_GT(redPoints(thumbnail), thumbnail.width() * thumbnail.height() / 20);
    EXPECT_EQ(directoryEntryIcon(package), thumbnailOf(package));

    // The grid shows it at the next start.
    QProcess *ravik = startRavik({});
    movieprogram::ScreenReading reading;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            return reading.cellBand.width() > 20;
        },
        60000))
        << logOf(ravik).data();
    ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));
}

TEST_F(RavikPackagePictures, ASavedPackageNamesItsThumbnailAsTheFoldersPictureForFileManagers)
{
    // GIO keeps folder metadata in the desktop's metadata store (gvfs), reached over the session bus: a
    // bus of the test's own for the programs, this process's own address left as it was.
    struct KeptAddress {
        bool set = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        QByteArray value = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        ~KeptAddress()
        {
            if (set)
                qputenv("DBUS_SESSION_BUS_ADDRESS", value);
            else
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    } kept;
    testsupport::PrivateSessionBus bus;
    const QString address = bus.address();
    ASSERT_FALSE(address.isEmpty());
    mEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // The store's daemon on that bus with the programs' home, so that it keeps the metadata where GIO's
    // readers of the programs look for it. It comes with gvfs, which scripts/install-deps installs.
    const QString store = QStringLiteral("/usr/libexec/gvfsd-metadata");
    const bool hasStore = QFileInfo(store).isExecutable();
    if (!hasStore && qEnvironmentVariableIsSet("CI"))
        FAIL() << "no desktop metadata store (gvfs): scripts/install-deps installs it";
    QProcess *storeDaemon = nullptr;
    if (hasStore) {
        storeDaemon = start(store, {}, mEnvironment);
        QDBusConnection probe =
            QDBusConnection::connectToBus(address, QStringLiteral("metadata-store-probe"));
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                return probe.interface() &&
                       probe.interface()->isServiceRegistered(QStringLiteral("org.gtk.vfs.Metadata")).value();
            },
            30000))
            << storeDaemon->readAllStandardError().data();
        QDBusConnection::disconnectFromBus(QStringLiteral("metadata-store-probe"));
    }

    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    const QString file = path("home") + QStringLiteral("/Red.png");
    ASSERT_TRUE(picture.save(file));
    startRavik({file});
    QString package;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const QStringList packages = imagePackages();
            package = packages.isEmpty() ? QString() : packages.first();
            // Dolphin's entry names the thumbnail where the package stands.
            return !package.isEmpty() && QFileInfo::exists(thumbnailOf(package)) &&
                   directoryEntryIcon(package) == thumbnailOf(package);
        },
        60000))
        << package.toStdString() << " " << directoryEntryIcon(package).toStdString();
    EXPECT_GT(redPoints(QImage(thumbnailOf(package))), 0);

    if (!hasStore) {
        ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));
        GTEST_SKIP() << "no desktop metadata store (gvfs) on this machine: GIO keeps no folder pictures; "
                        "scripts/install-deps installs it";
    }
    const QString expected = QUrl::fromLocalFile(thumbnailOf(package)).toString();
    EXPECT_TRUE(testsupport::spinUntil([&] { return customIcon(package) == expected; }, 30000))
        << customIcon(package).toStdString();
    ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));
}

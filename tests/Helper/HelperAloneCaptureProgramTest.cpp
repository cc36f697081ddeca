// The helper on its own, as a person uses it while the main application is not running: its full-screen
// hot key pressed through the X server, and the capture read back from the library as the main
// application reads it; a recording started and stopped with its hot keys, saved as a movie document.
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/HelperProgramFixture.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/VideoRecorder/RKRecordingKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Media/MovieFile.h"
#include "Preferences/RKUserPreferences.h"
#include "support/KeyboardPresser.h"
#include "support/MountNamespace.h"
#include "support/NotificationBus.h"
#include "support/RecordingPanelLayout.h"
#include "support/WindowReady.h"
#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <random>
#include <signal.h>
#include <sqlite3.h>

namespace {

constexpr uint32_t kShift = 0xffe1, kAlt = 0xffe9, kSuper = 0xffeb, kEscape = 0xff1b;
constexpr int kReturnKey = 36; // X key code of the evdev keyboard
const QRgb kDesktop = qRgb(30, 160, 90);

class HelperAloneCapture : public HelperProgram {
protected:
    QString library() const
    {
        return mRuntime.path() + QStringLiteral("/home/Pictures/Ravik/RavikLibrary.libRavik");
    }
    QString databasePath() const { return library() + QStringLiteral("/Database/RavikDatabase.db"); }

    // A library the main application made earlier, and the helper's settings as it last pushed them.
    void prepareLibraryAndSettings(const QVariantMap &recording = {})
    {
        ASSERT_TRUE(QDir().mkpath(library() + QStringLiteral("/Database")));
        auto database = RKDatabaseInterface::sharedDatabaseInterface();
        ASSERT_EQ(database->createDatabaseAtPath(databasePath()), 1);
        database->closeDatabase();
        platform::UserDefaults scratch(QStringLiteral("com.brightfold.Ravik.alone"));
        const QVariantMap hotKeys = RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(scratch);
        QVariantMap settings{{kHelperCaptureProperties, QVariantMap{{kShowRavikAfterCapture, 0},
                                                                    {kShowFlashLight, 0},
                                                                    {kPlayClickSound, 0},
                                                                    {kCaptureMousePointer, 0},
                                                                    {kHotKeysValues, hotKeys}}},
                             {kPackageLoaction, library()},
                             {kPrefixFormat, QStringLiteral("Ravik_Capture ")},
                             {kDocumentNameType, 1}};
        if (!recording.isEmpty())
            settings.insert(kHelperRecordingProperties, recording);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(helperSettingsFile()).path()));
        ASSERT_TRUE(platform::PropertyList::writeFile(settings, helperSettingsFile()));
    }

    // The key and media type of the document the helper saved last, once its row is in.
    QVariantMap lastSaved(int mediaType, int timeoutMs)
    {
        QVariantMap last;
        testsupport::spinUntil(
            [&] {
                last = platform::PropertyList::readFile(helperSettingsFile())
                           .toMap()
                           .value(kLastSavedDocumentDetails)
                           .toMap();
                return !last.value(kDocumentKey).toString().isEmpty() &&
                       last.value(kDocumentMediaType).toInt() == mediaType;
            },
            timeoutMs);
        return last;
    }

    QStringList packages() const
    {
        return QDir(library() + QStringLiteral("/Images")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // An 800 x 600 display of the desktop's colour, and the library as the main application made it (with
    // its collections), open in this process.
    void startDisplayAndMadeLibrary(std::unique_ptr<testsupport::XvfbServer> &x);

    // A full-screen capture by the hot key, pressed once the helper holds it; true once the package count
    // passes the one before.
    bool captureByHotKey(testsupport::XvfbServer &x, qsizetype before)
    {
        return pressTheFullScreenKey(x) &&
               testsupport::spinUntil([&] { return packages().size() > before; }, 30000);
    }
    // The full-screen hot key, pressed once the helper holds it.
    static bool pressTheFullScreenKey(const testsupport::XvfbServer &x)
    {
        return testsupport::spinUntil([&] { return holdsTheFullScreenKey(x); }, 60000) &&
               testsupport::pressKeys(x.displayName(), {kShift, kSuper, '3'});
    }

    // Whether the helper holds its full-screen hot key on the display (it serves it from then on).
    static bool holdsTheFullScreenKey(const testsupport::XvfbServer &x)
    {
        return testsupport::keyIsGrabbed(x.displayName(), {kShift, kSuper, '3'});
    }

    // The helper started on the session bus, and its full-screen hot key pressed once it holds it.
    QProcess *startHelperAndPressTheFullScreenKey(const testsupport::XvfbServer &x, const QString &bus)
    {
        QProcess *helper = startHelper(x.displayName(), {}, bus);
        EXPECT_TRUE(testsupport::spinUntil([&] { return holdsTheFullScreenKey(x); }, 60000));
        EXPECT_TRUE(testsupport::pressKeys(x.displayName(), {kShift, kSuper, '3'}));
        return helper;
    }
};

// The library opened as the main application opens it.
RKDatabaseBuilder::LoadResult openLibrary(const QString &library, const QString &home)
{
    platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    return RKDatabaseBuilder(home).loadLibraryAtPath(library);
}

// The package folder names the rows give, sorted, as often as the rows give them.
QStringList packagesOfRows(const QList<QVariantMap> &rows)
{
    QStringList listed;
    for (const QVariantMap &row : rows)
        listed.append(row.value(kDocumentName).toString() + QStringLiteral(".ravik"));
    listed.sort();
    return listed;
}

void HelperAloneCapture::startDisplayAndMadeLibrary(std::unique_ptr<testsupport::XvfbServer> &x)
{
    x = testsupport::XvfbServer::start({QSize(800, 600), true});
    ASSERT_TRUE(x);
    testsupport::XvfbServer::Window window;
    window.rect = QRect(0, 0, 800, 600);
    window.pixel = [](int, int) { return kDesktop; };
    window.overrideRedirect = true;
    ASSERT_NE(x->createWindow(window), 0u);
    prepareLibraryAndSettings();
    ASSERT_TRUE(QFile::remove(databasePath()));
    ASSERT_EQ(openLibrary(library(), mRuntime.path() + QStringLiteral("/home")),
              RKDatabaseBuilder::LoadResult::Rebuilt);
}

} // namespace

TEST_F(HelperAloneCapture, TheFullScreenHotKeyMakesAPackageAndARowTheLibraryOpensWithThePixels)
{
    auto x = testsupport::XvfbServer::start({QSize(800, 600), true});
    ASSERT_TRUE(x);
    testsupport::XvfbServer::Window window;
    window.rect = QRect(0, 0, 800, 600);
    window.pixel = [](int px, int py) { return px < 400 ? kDesktop : qRgb(200, 200, 40 + py / 4); };
    window.overrideRedirect = true;
    ASSERT_NE(x->createWindow(window), 0u);

    prepareLibraryAndSettings();
    const QString library = this->library();
    const QString databasePath = this->databasePath();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();

    startHelper(x->displayName());
    // Pressed once the helper holds its hot keys (it registers them once it has started).
    const QString images = library + QStringLiteral("/Images");
    const auto captured = [&] {
        return !QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    };
    ASSERT_TRUE(pressTheFullScreenKey(*x));
    ASSERT_TRUE(testsupport::spinUntil(captured, 60000));
    // The row is written right after the package moves in; the helper notes it in its settings.
    const QString key = lastSaved(0, 10000).value(kDocumentKey).toString();
    ASSERT_FALSE(key.isEmpty());
    const QStringList packages = QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(packages.size(), 1) << "one press, one capture";
    EXPECT_TRUE(packages.first().startsWith(QStringLiteral("Ravik_Capture 20")));

    // The main application opens the library afterwards.
    ASSERT_TRUE(database->openDatabaseAtPath(databasePath));
    ASSERT_TRUE(database->prepareDatabaseForReadAndWrite());
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
    QVariantMap row;
    ASSERT_TRUE(database->readDocumentInfo(row, key));
    EXPECT_EQ(row.value(kDocumentName).toString() + QStringLiteral(".ravik"), packages.first());
    EXPECT_EQ(row.value(kDocumentType).toInt(), 0);
    EXPECT_EQ(row.value(kDocumentMediaType).toInt(), 0);
    EXPECT_FALSE(row.value(kDocumentIsAnnotated).toBool());
    EXPECT_FALSE(row.value(kDocumentState).toBool());
    EXPECT_LE(qAbs(row.value(kDocumentCreationDate).toDateTime().secsTo(QDateTime::currentDateTime())), 120);
    auto document = std::dynamic_pointer_cast<RKImageDocument>(organizer->documentForKey(key));
    ASSERT_TRUE(document);
    organizer->loadDocument(document);
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isLoaded(); }, 15000));
    ASSERT_TRUE(document->getbaseImage());
    const platform::CIImage pixels = document->getbaseImage()->image();
    ASSERT_EQ(pixels.extent().size(), QSizeF(800, 600));
    const QImage read = pixels.render(pixels.extent().toRect());
    EXPECT_EQ(read.pixel(10, 10), kDesktop);
    EXPECT_EQ(read.pixel(390, 590), kDesktop);
    EXPECT_EQ(read.pixel(600, 400), qRgb(200, 200, 140));
    database->closeDatabase();
    organizer->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}

// The library's Images folder takes no package (read-only where the helper runs): the helper alone keeps the
// full-screen capture as a picture in the pictures folder, tells where in a desktop notice, and leaves
// nothing in the library.
TEST_F(HelperAloneCapture, ACaptureTheLibraryCannotTakeIsKeptInThePicturesFolderWhereTheNoticeSays)
{
    auto x = testsupport::XvfbServer::start({QSize(800, 600), true});
    ASSERT_TRUE(x);
    testsupport::XvfbServer::Window window;
    window.rect = QRect(0, 0, 800, 600);
    window.pixel = [](int px, int) { return px < 400 ? kDesktop : qRgb(200, 200, 40); };
    window.overrideRedirect = true;
    ASSERT_NE(x->createWindow(window), 0u);
    prepareLibraryAndSettings();
    const QString images = library() + QStringLiteral("/Images");
    const QStringList wrapper = testsupport::inAMountNamespace(
        QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\""), images);
    if (wrapper.isEmpty())
        GTEST_SKIP() << "this machine gives a test no mount namespace of its own";
    testsupport::NotificationBus bus;
    ASSERT_TRUE(bus.serves());
    startHelper(x->displayName(), wrapper, bus.address());

    const QString pictures = mRuntime.path() + QStringLiteral("/home/Pictures");
    const auto kept = [&] { return QDir(pictures).entryList({QStringLiteral("*.png")}, QDir::Files); };
    const QString told = QStringLiteral("The capture was saved outside the library");
    ASSERT_TRUE(pressTheFullScreenKey(*x));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !kept().isEmpty() && bus.wasToldOf(told); }, 30000));
    for (const QString &name : kept()) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Ravik_Capture 20"))) << name.toStdString();
        const QString file = pictures + u'/' + name;
        const QImage read(file);
        ASSERT_EQ(read.size(), QSize(800, 600)) << name.toStdString();
        EXPECT_EQ(read.pixel(10, 10), kDesktop);
        EXPECT_EQ(read.pixel(600, 400), qRgb(200, 200, 40));
        bool named = false;
        for (const auto &notice : bus.notifications().notices())
            named = named || (notice.title == told && notice.text.contains(file));
        EXPECT_TRUE(named) << name.toStdString();
    }
    EXPECT_TRUE(packages().isEmpty()) << packages().join(u' ').toStdString();
    EXPECT_TRUE(QDir(library() + QStringLiteral("/.HelperSaving"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_FALSE(
        platform::PropertyList::readFile(helperSettingsFile()).toMap().contains(kLastSavedDocumentDetails));
}

TEST_F(HelperAloneCapture, AnAreaRecordingStartedAndStoppedByHotKeysBecomesAMovieDocumentAndARow)
{
    auto x = testsupport::XvfbServer::start({QSize(800, 600), true});
    ASSERT_TRUE(x);
    testsupport::XvfbServer::Window window;
    window.rect = QRect(0, 0, 800, 600);
    window.pixel = [](int px, int py) { return qRgb(px % 256, py % 256, 90); };
    window.overrideRedirect = true;
    const uint32_t desktop = x->createWindow(window);
    ASSERT_NE(desktop, 0u);
    prepareLibraryAndSettings(
        {{kRecordFPS, 20},
         {kRecordingCodecForLion, QStringLiteral("avc1")},
         {kRavikRecordingAssistantValues,
          QVariantMap{{kRecordAudio, 0}, {kRecordSystemAudio, 0}, {kCaptureMouseCursor, 0}}}});
    startHelper(x->displayName());

    // The area recording's hot key, pressed once the helper holds it, and its overlay covering the screen
    // with the keys and the pointer (watched without taking the pointer, which the overlay grabs).
    const auto overlayIsUp = [&] {
        for (const auto &[id, frame] : x->viewableTopLevelWindows())
            if (id != desktop && frame.contains(QRect(0, 0, 800, 600)))
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return testsupport::keyIsGrabbed(x->displayName(), {kAlt, kSuper, '4'});
        },
        90000));
    ASSERT_TRUE(testsupport::pressKeys(x->displayName(), {kAlt, kSuper, '4'}));
    ASSERT_TRUE(testsupport::waitForReadyMenu(x->displayName(), QStringLiteral("RavikHelper"), 90000).id !=
                    0 &&
                overlayIsUp());
    dragArea(*x, QPoint(100, 100), QPoint(420, 340));
    // The area is taken once the assistant's panel stands on the screen; Return then starts.
    const auto screen = platform::WindowServer::connect(x->displayName());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !testsupport::panelOnScreen(*screen).isEmpty(); }, 30000));
    x->pressKey(kReturnKey, true);
    x->pressKey(kReturnKey, false);
    x->sync();

    // The movie is written straight into a new package of the library's Videos folder.
    const QString videos = library() + QStringLiteral("/Videos");
    QString package;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const QStringList found = QDir(videos).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            if (found.size() == 1)
                package = videos + u'/' + found.first();
            return !package.isEmpty();
        },
        90000));
    const QString name = QFileInfo(package).completeBaseName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Ravik_Capture 20"))) << name.toStdString();
    const QString movie = QStringLiteral("%1/Original/%2.mov").arg(package, name);
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo(movie).size() > 0; }, 60000));
    // Pictures are being written: the movie grows past what it first was.
    const qint64 begun = QFileInfo(movie).size();
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo(movie).size() > begun; }, 60000));
    QVariantMap last;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return testsupport::keyIsGrabbed(x->displayName(), {kShift, kSuper, kEscape});
        },
        60000));
    ASSERT_TRUE(testsupport::pressKeys(x->displayName(), {kShift, kSuper, kEscape}));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            last = lastSaved(1, 2000);
            return !last.isEmpty() && last.value(kDocumentMediaType).toInt() == 1;
        },
        60000))
        << "the stop hot key saves the recording";

    // The package completed around its movie, and its row, as the main application reads them.
    auto file = platform::MovieFile::open(movie);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isPlayable());
    ASSERT_FALSE(file->tracks().empty());
    EXPECT_EQ(file->tracks()[0].size, QSize(320, 240));
    const QVariantMap summary =
        platform::PropertyList::readFile(package + QStringLiteral("/Summary.plist")).toMap();
    EXPECT_EQ(summary.value(kDocName).toString(), name);
    EXPECT_EQ(summary.value(kDocType).toInt(), 4);
    EXPECT_EQ(summary.value(kDocMediaType).toInt(), 1);
    EXPECT_EQ(QImage(package + QStringLiteral("/Thumbnail/Thumbnail.png")).size(), QSize(320, 240));
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/RavikDocument.xml")).isFile());
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    ASSERT_TRUE(database->openDatabaseAtPath(databasePath()));
    ASSERT_TRUE(database->prepareDatabaseForReadAndWrite());
    QVariantMap row;
    ASSERT_TRUE(database->readDocumentInfo(row, last.value(kDocumentKey).toString()));
    EXPECT_EQ(row.value(kDocumentName).toString(), name);
    EXPECT_EQ(row.value(kDocumentType).toInt(), 4);
    EXPECT_EQ(row.value(kDocumentMediaType).toInt(), 1);
    EXPECT_EQ(row.value(kMovieName).toString(), name + QStringLiteral(".mov"));
    database->closeDatabase();
    EXPECT_FALSE(QFileInfo::exists(library() + QStringLiteral("/Temp/TEMP.ravik")))
        << "nothing went to the temporary place";
}

// The main application opening the library while the helper saves alone, between the helper's move of a
// capture's package into the library and its row: the open lists the package, and the helper's row is
// then the one the open wrote, not a second.
TEST_F(HelperAloneCapture, AnOpenThatListsTheHelpersPackageBeforeItsRowLeavesThePackageOneRow)
{
    std::unique_ptr<testsupport::XvfbServer> x;
    ASSERT_NO_FATAL_FAILURE(startDisplayAndMadeLibrary(x));
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QProcess *helper = startHelper(x->displayName());

    // The open's look at the folders runs while the helper holds a package in Images and waits to write
    // its row: the look lists the package first, then the helper's row goes in.
    bool adopted = false;
    const int code = database->runInTransaction([&] {
        if (!captureByHotKey(*x, 0))
            return int(SQLITE_ERROR);
        adopted = RKOrganizerHandler::sharedOrganizerHandler()->adoptUnlistedPackages();
        return int(SQLITE_DONE);
    });
    ASSERT_EQ(code, SQLITE_DONE);
    ASSERT_TRUE(adopted) << "the open found the helper's package before its row";
    const QString key = lastSaved(0, 20000).value(kDocumentKey).toString();
    ASSERT_FALSE(key.isEmpty()) << "the helper finished its save";
    helper->terminate();
    ASSERT_TRUE(helper->waitForFinished(10000));

    QList<QVariantMap> rows;
    ASSERT_TRUE(database->readDocumentInfos(rows));
    EXPECT_EQ(packagesOfRows(rows).join(u'\n').toStdString(), packages().join(u'\n').toStdString())
        << "every package has one row and every row its package";
    EXPECT_TRUE(std::ranges::any_of(rows, [&](const QVariantMap &row) {
        return row.value(kDocumentKey).toString() == key;
    })) << "the helper's last saved document is a row of the library";
    database->closeDatabase();
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}

// The helper killed after it moved a capture's package into the library and before its row was in (the
// database held by another writer keeps it waiting there): the next open lists that package with the
// others, every package is whole, nothing of a save stays aside, and no name is given twice.
TEST_F(HelperAloneCapture, AHelperKilledBetweenThePackageAndItsRowLeavesACaptureTheLibraryLists)
{
    std::unique_ptr<testsupport::XvfbServer> x;
    ASSERT_NO_FATAL_FAILURE(startDisplayAndMadeLibrary(x));
    const QString home = mRuntime.path() + QStringLiteral("/home");
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    database->closeDatabase();

    QProcess *helper = startHelper(x->displayName());
    ASSERT_TRUE(captureByHotKey(*x, 0));
    const QString firstKey = lastSaved(0, 10000).value(kDocumentKey).toString();
    ASSERT_FALSE(firstKey.isEmpty()) << "the first capture is saved whole";

    // Another writer holds the database: the next capture's package moves in, its row cannot.
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QStringList saved = packages();
    ASSERT_TRUE(captureByHotKey(*x, saved.size()));
    ::kill(pid_t(helper->processId()), SIGKILL);
    ASSERT_TRUE(helper->waitForFinished(10000));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    QStringList unlisted = packages();
    for (const QString &package : saved)
        unlisted.removeAll(package);
    ASSERT_FALSE(unlisted.isEmpty()) << "the killed helper's package stays in the library";
    const QString lastKey = lastSaved(0, 0).value(kDocumentKey).toString();

    // The helper started again saves the next capture beside it, under a name of its own.
    QProcess *again = startHelper(x->displayName());
    ASSERT_TRUE(captureByHotKey(*x, saved.size() + unlisted.size()));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return lastSaved(0, 0).value(kDocumentKey).toString() != lastKey; }, 10000));
    again->terminate();
    ASSERT_TRUE(again->waitForFinished(10000));

    ASSERT_EQ(openLibrary(library(), home), RKDatabaseBuilder::LoadResult::Opened);
    QList<QVariantMap> rows;
    ASSERT_TRUE(database->readDocumentInfos(rows));
    const QStringList listed = packagesOfRows(rows);
    const QStringList onDisk = packages();
    EXPECT_EQ(listed, onDisk) << "every package has one row and every row its package";
    for (const QString &package : std::as_const(unlisted))
        EXPECT_TRUE(listed.contains(package))
            << "the package of the kill is not listed: " << package.toStdString();
    for (const QString &package : onDisk) {
        const QString folder = library() + QStringLiteral("/Images/") + package;
        const QString name = QFileInfo(package).completeBaseName();
        const QVariantMap summary =
            platform::PropertyList::readFile(folder + QStringLiteral("/Summary.plist")).toMap();
        EXPECT_EQ(summary.value(kDocName).toString(), name) << package.toStdString();
        EXPECT_EQ(QImage(QStringLiteral("%1/Original/%2.png").arg(folder, name)).size(), QSize(800, 600))
            << package.toStdString();
        EXPECT_NE(RKOrganizerHandler::sharedOrganizerHandler()->generateUniqueNameForDocumentGivenName(name),
                  name)
            << "the name of " << package.toStdString() << " is free for another document";
    }
    for (const QString &aside : {QStringLiteral("/.HelperSaving"), QStringLiteral("/.Importing")})
        EXPECT_TRUE(QDir(library() + aside).isEmpty())
            << "something of a save stays in " << aside.toStdString();
    database->closeDatabase();
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}

// The helper killed at random points between its full-screen hot key and the capture's row, again and
// again, as a log-out, a crash or a kill -9 would end it, and started again after each: every capture it
// had taken ends in the library, and the start after a kill that took one tells the person it is there.
TEST_F(HelperAloneCapture, AHelperKilledAtAnyPointAfterTheHotKeyLosesNoCaptureAndTellsWhereItWent)
{
    std::unique_ptr<testsupport::XvfbServer> x;
    ASSERT_NO_FATAL_FAILURE(startDisplayAndMadeLibrary(x));
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    database->closeDatabase();
    // No main application runs: the helper keeps what it finds at once.
    owner.server->invalidate();
    owner.server.reset();
    testsupport::NotificationBus bus;
    ASSERT_TRUE(bus.serves());
    const QString capturesInHand =
        QFileInfo(helperSettingsFile()).path() + QStringLiteral("/Captures In Hand");
    const auto inHand = [&] {
        return QDir(capturesInHand).entryList({QStringLiteral("*.plist")}, QDir::Files).size();
    };
    const QString told = QStringLiteral("Captures kept after Ravik Helper stopped");
    const auto timesTold = [&] {
        return std::ranges::count_if(bus.notifications().notices(),
                                     [&](const auto &notice) { return notice.title == told; });
    };
    const auto ready = [&](QProcess *helper) {
        return testsupport::spinUntil(
            [&] { return helper->state() == QProcess::Running && holdsTheFullScreenKey(*x); }, 60000);
    };

    // Once undisturbed: how long this machine takes from the hot key to the grabbed picture (held aside
    // until the row is in) and to the row.
    QProcess *helper = startHelper(x->displayName(), {}, bus.address());
    ASSERT_TRUE(ready(helper));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'}));
    qint64 toTheGrab = 0;
    testsupport::spinUntil([&] { return inHand() > 0 || packages().size() == 1; }, 30000);
    toTheGrab = clock.elapsed();
    ASSERT_FALSE(lastSaved(0, 30000).value(kDocumentKey).toString().isEmpty());
    const qint64 toTheRow = std::max<qint64>(clock.elapsed(), toTheGrab + 20);
    ASSERT_EQ(packages().size(), 1);

    // Anywhere from the hot key on, most often after the grab, where there is a capture to lose.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<qint64> killAfter(toTheGrab / 2, toTheRow);
    qsizetype taken = 1, leftInHand = 0;
    for (int trial = 1; trial <= 20; ++trial) {
        SCOPED_TRACE(trial);
        const qsizetype before = packages().size();
        qint64 after = killAfter(random);
        if (trial % 5 == 0) {
            // Every fifth kill comes surely between the grab and the row, however busy this machine is:
            // another writer holds the database, so the capture waits in hand until the kill.
            sqlite3 *writer = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &writer), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            clock.restart();
            ASSERT_TRUE(testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'}));
            const bool grabbed = testsupport::spinUntil([&] { return inHand() > 0; }, 30000);
            after = clock.elapsed();
            ::kill(pid_t(helper->processId()), SIGKILL);
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
            ASSERT_TRUE(grabbed) << "the capture never reached the helper's hand";
        } else {
            ASSERT_TRUE(testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'}));
            QThread::msleep(ulong(after));
            ::kill(pid_t(helper->processId()), SIGKILL);
        }
        ASSERT_TRUE(helper->waitForFinished(10000));
        // Taken when it reached the library or was left in hand; a kill before the grab took nothing.
        const bool left = inHand() > 0;
        const bool took = left || packages().size() > before;
        leftInHand += left ? 1 : 0;
        taken += took ? 1 : 0;
        // The next start hands on what the last one left.
        helper = startHelper(x->displayName(), {}, bus.address());
        ASSERT_TRUE(ready(helper));
        ASSERT_TRUE(testsupport::spinUntil([&] { return inHand() == 0; }, 30000))
            << "after " << after << " ms";
        EXPECT_EQ(packages().size(), before + (took ? 1 : 0)) << "after " << after << " ms";
    }
    helper->terminate();
    ASSERT_TRUE(helper->waitForFinished(10000));
    qInfo() << taken << "captures taken," << leftInHand << "of them left in hand by a killed helper";
    EXPECT_GT(leftInHand, 0) << "no kill came between the grab and the row";
    EXPECT_EQ(packages().size(), taken);
    EXPECT_TRUE(QDir(mRuntime.path() + QStringLiteral("/home/Pictures"))
                    .entryList({QStringLiteral("*.png")})
                    .isEmpty());
    EXPECT_TRUE(testsupport::spinUntil([&] { return timesTold() == leftInHand; }, 10000))
        << timesTold() << " notices for " << leftInHand << " captures left in hand";

    // The main application opens the library: every package has one row and every row its package.
    ASSERT_EQ(openLibrary(library(), mRuntime.path() + QStringLiteral("/home")),
              RKDatabaseBuilder::LoadResult::Opened);
    QList<QVariantMap> rows;
    ASSERT_TRUE(database->readDocumentInfos(rows));
    EXPECT_EQ(packagesOfRows(rows), packages());
    database->closeDatabase();
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}

// A database the helper cannot write its row into (cut short, or no database at all) while the main
// application is not running: the capture is kept in the pictures folder at once and the person told
// where, so that the end of the session (SIGTERM) right after it loses nothing.
TEST_F(HelperAloneCapture, ACaptureTheDatabaseCannotTakeIsInThePicturesFolderBeforeTheSessionEnds)
{
    const struct {
        const char *what;
        std::function<void(QFile &)> wreck;
    } cases[] = {{"cut short", [](QFile &database) { database.resize(1024); }},
                 {"no database", [](QFile &database) {
                      database.open(QIODevice::WriteOnly | QIODevice::Truncate);
                      database.write(QByteArray(8192, 'r'));
                  }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<testsupport::XvfbServer> x;
        ASSERT_NO_FATAL_FAILURE(startDisplayAndMadeLibrary(x));
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
        QFile database(databasePath());
        c.wreck(database);
        database.close();
        const QString pictures = mRuntime.path() + QStringLiteral("/home/Pictures");
        const auto kept = [&] { return QDir(pictures).entryList({QStringLiteral("*.png")}, QDir::Files); };
        for (const QString &name : kept())
            QFile::remove(pictures + u'/' + name);
        testsupport::NotificationBus bus;
        ASSERT_TRUE(bus.serves());
        QProcess *helper = startHelperAndPressTheFullScreenKey(*x, bus.address());
        const QString told = QStringLiteral("The capture was saved outside the library");
        ASSERT_TRUE(testsupport::spinUntil([&] { return !kept().isEmpty() && bus.wasToldOf(told); }, 30000));
        helper->terminate();
        ASSERT_TRUE(helper->waitForFinished(10000));

        ASSERT_EQ(kept().size(), 1);
        const QString file = pictures + u'/' + kept().first();
        const QImage read(file);
        ASSERT_EQ(read.size(), QSize(800, 600));
        EXPECT_EQ(read.pixel(10, 10), kDesktop);
        bool named = false;
        for (const auto &notice : bus.notifications().notices())
            named = named || (notice.title == told && notice.text.contains(file));
        EXPECT_TRUE(named);
        EXPECT_TRUE(packages().isEmpty()) << packages().join(u' ').toStdString();
        EXPECT_TRUE(
            QDir(QFileInfo(helperSettingsFile()).path() + QStringLiteral("/Captures In Hand")).isEmpty());
        QDir(library()).removeRecursively();
    }
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}

// The same on a desktop where no notification service runs: the helper, which has no window of its own
// up, tells it in an alert of its own.
TEST_F(HelperAloneCapture, ACaptureKeptOutsideTheLibraryIsToldInAnAlertWhereNoNotificationServiceRuns)
{
    std::unique_ptr<testsupport::XvfbServer> x;
    ASSERT_NO_FATAL_FAILURE(startDisplayAndMadeLibrary(x));
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    QFile database(databasePath());
    ASSERT_TRUE(database.resize(1024));
    testsupport::PrivateSessionBus bare;
    ASSERT_FALSE(bare.address().isEmpty());
    startHelperAndPressTheFullScreenKey(*x, bare.address());
    const QString told = QStringLiteral("The capture was saved outside the library");
    const auto alertIsUp = [&] {
        QProcess info;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x->displayName());
        info.setProcessEnvironment(environment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        return info.waitForFinished(10000) &&
               QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("\"%1\"").arg(told));
    };
    EXPECT_TRUE(testsupport::spinUntil(alertIsUp, 30000));
    EXPECT_EQ(
        QDir(mRuntime.path() + QStringLiteral("/home/Pictures")).entryList({QStringLiteral("*.png")}).size(),
        1);
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}

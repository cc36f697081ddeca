#pragma once

// Both real programs with an area recording under way, started as a person starts it.
#include "Application Controller/RavikProgramFixture.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/MovieFile.h"
#include "support/FakeNotifications.h"
#include "support/KeyboardPresser.h"
#include "support/ProgramSession.h"
#include "support/RecordingPanelLayout.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace ravikprogram {

// The movie plays while it is written, in fragments ("moof" boxes, none yet at first); finished, it is one
// movie of its samples ("mdat") and their index ("moov").
inline bool movieFinished(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool moov = false, mdat = false;
    for (qint64 at = 0; at + 8 <= file.size();) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(8);
        const quint32 size = qFromBigEndian<quint32>(header.constData());
        if (header.mid(4, 4) == "moof" || size < 8)
            return false;
        moov = moov || header.mid(4, 4) == "moov";
        mdat = mdat || header.mid(4, 4) == "mdat";
        at += size;
    }
    return moov && mdat;
}

// Both programs running, with a recording of an area under way. The desktop's notices go to a stand-in
// of the test's own.
class RavikRecording : public RavikSession {
protected:
    static constexpr uint32_t kShiftKey = 0xffe1, kAltKey = 0xffe9, kSuperKey = 0xffeb, kEscapeKey = 0xff1b;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RavikSession::SetUp());
        mSavedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QString bus = mBus.address();
        ASSERT_FALSE(bus.isEmpty());
        mNoticeService = std::make_unique<testsupport::BusService>(
            bus, mNotices, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"));
        ASSERT_TRUE(mNoticeService->registered());
        mEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    }

    void TearDown() override
    {
        RavikSession::TearDown();
        mNoticeService.reset();
        mBus.stop();
        qputenv("DBUS_SESSION_BUS_ADDRESS", mSavedBus);
    }

    // Alt-Super-4, once the helper holds it, and the selection's overlay covering the screen (a window other
    // than the desktop and the main window, watched without taking the pointer, which the overlay grabs).
    void bringUpTheSelection()
    {
        const uint32_t mainWindow = ravikWindowId();
        const auto overlayIsUp = [&] {
            for (const auto &[id, frame] : mServer->viewableTopLevelWindows())
                if (id != mDesktopWindow && id != mainWindow &&
                    frame.contains(QRect(0, 0, kScreenWidth, kScreenHeight)))
                    return true;
            return false;
        };
        ASSERT_TRUE(pressHotKey({kAltKey, kSuperKey, '4'}));
        ASSERT_TRUE(
            testsupport::waitForReadyMenu(mServer->displayName(), QStringLiteral("RavikHelper"), 90000).id !=
                0 &&
            overlayIsUp())
            << logSoFar().data();
    }

    // The main application, started as the desktop starts it.
    virtual QProcess *startRavik()
    {
        return start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    }
    // Where this test sees the library the programs write into.
    virtual QString libraryView() const { return mLibrary; }

    // The report reached the person: as a desktop notice, or as an alert over a window of the program.
    bool told(const QString &titleKey, const QString &messageKey) const
    {
        const QString title = platform::localized(titleKey), message = platform::localized(messageKey);
        for (const testsupport::FakeNotifications::Notice &notice : mNotices.notices())
            if (notice.title == title && notice.text == message)
                return true;
        return windowNamedIsShown(title);
    }

    // As a person starts it: the area recording's hot key goes to the main application, which asks the
    // helper for the recording with its own settings and a new package of the library; the area is
    // dragged out and started with Return. Answers the movie the helper writes into the package, once
    // a second of it is on the disk unless asked to answer at once.
    void startAreaRecording(QString *movie, bool settle = true)
    {
        ASSERT_NO_FATAL_FAILURE(dragOutTheArea());
        constexpr int kReturnKeyCode = 36; // of the evdev keyboard
        mServer->pressKey(kReturnKeyCode, true);
        mServer->pressKey(kReturnKeyCode, false);
        mServer->sync();
        ASSERT_NO_FATAL_FAILURE(waitForTheMovie(movie, settle));
    }

    // Both programs started over the test's desktop, the area's hot key pressed and the area dragged out;
    // the assistant is up beside it.
    void dragOutTheArea()
    {
        {
            platform::UserDefaults defaults(kRavikId);
            defaults.setObject(mAssistantValues, QStringLiteral("RavikRecordingAssistantValues"));
            defaults.setObject(mFramesPerSecond, QStringLiteral("kRecordFPS"));
            ASSERT_TRUE(defaults.synchronize());
        }
        testsupport::XvfbServer::Window desktop;
        desktop.rect = QRect(0, 0, kScreenWidth, kScreenHeight);
        desktop.pixel = [](int x, int y) { return qRgb(x % 256, y % 256, 90); };
        desktop.overrideRedirect = true;
        mDesktopWindow = mServer->createWindow(desktop);
        ASSERT_NE(mDesktopWindow, 0u);

        mRavik = startRavik();
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return logSoFar().contains("linked to the helper"); }, 60000))
            << mLog.right(3000).data();

        // The overlay holds the pointer once it is ready: the drag goes to it.
        ASSERT_NO_FATAL_FAILURE(bringUpTheSelection());
        testsupport::dragPointer(*mServer, QPoint(100, 100), QPoint(420, 340));
        // The area is taken once the assistant's panel stands beside it; Return starts it then.
        const auto screen = platform::WindowServer::connect(mServer->displayName());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return !testsupport::panelOnScreen(*screen).isEmpty(); }, 60000))
            << logSoFar().data();
    }

    // The helper writes the movie straight into the package the main application gave it.
    void waitForTheMovie(QString *movie, bool settle)
    {
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                QDirIterator it(libraryView() + QStringLiteral("/Videos"), {QStringLiteral("*.mov")},
                                QDir::Files, QDirIterator::Subdirectories);
                if (it.hasNext())
                    *movie = it.next();
                return !movie->isEmpty() && QFileInfo(*movie).size() > 0;
            },
            60000))
            << logSoFar().data();
        // The first picture's fragment, then one a second at the latest.
        if (settle) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return fragmentsOf(*movie) >= 2; }, 60000))
                << logSoFar().data();
        }
    }

    // After the quit: one package, its movie of the dragged area, and its row in the library. The
    // document the main application made and saved also has its XML.
    void expectOneMovieDocumentInTheLibrary(bool documentSaved, double *seconds = nullptr,
                                            double leastSeconds = 1.0)
    {
        const QStringList packages = QDir(libraryView() + QStringLiteral("/Videos"))
                                         .entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
        ASSERT_EQ(packages.size(), 1);
        const QString package = libraryView() + QStringLiteral("/Videos/") + packages.first();
        const QString name = QFileInfo(package).completeBaseName();
        auto kept = platform::MovieFile::open(QStringLiteral("%1/Original/%2.mov").arg(package, name));
        ASSERT_TRUE(kept) << name.toStdString();
        EXPECT_TRUE(kept->isPlayable());
        ASSERT_FALSE(kept->tracks().empty());
        EXPECT_EQ(kept->tracks()[0].size, QSize(320, 240));
        EXPECT_GT(kept->duration().seconds(), leastSeconds);
        if (seconds)
            *seconds = kept->duration().seconds();
        EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Summary.plist")).isFile());
        if (documentSaved) {
            EXPECT_TRUE(QFileInfo(package + QStringLiteral("/RavikDocument.xml")).isFile());
        }
        RKDatabaseBuilder builder(path("home"));
        ASSERT_EQ(builder.loadLibraryAtPath(libraryView()), RKDatabaseBuilder::LoadResult::Opened);
        auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()), 1);
        EXPECT_TRUE(imagePackages().isEmpty());
    }

    QByteArray logSoFar() { return (mLog += mRavik->readAllStandardError()).right(3000); }

    // The fragments of the movie on the disk so far (the first holds the first picture; then one a second
    // while the recording runs).
    static int fragmentsOf(const QString &movie)
    {
        QFile file(movie);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("moof")) : 0;
    }

    bool aDocumentWasMade() const
    {
        const QStringList packages = QDir(libraryView() + QStringLiteral("/Videos"))
                                         .entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
        return packages.size() == 1 &&
               QFileInfo::exists(libraryView() + QStringLiteral("/Videos/") + packages.first() +
                                 QStringLiteral("/RavikDocument.xml"));
    }

    void killTheHelper()
    {
        const auto helpers = sessionProcesses(QStringLiteral("RavikHelper"));
        ASSERT_EQ(helpers.size(), 1);
        ::kill(pid_t(helpers.first().processId), SIGKILL);
    }

    void killTheHelperOnceAFragmentIsWritten(bool settle, double leastSeconds);

    // The assistant's options and the frame rate the recordings are made with.
    QVariantMap mAssistantValues{{QStringLiteral("RecordAudio"), 0},
                                 {QStringLiteral("RecordSystemAudio"), 0},
                                 {QStringLiteral("CaptureMouseCursor"), 0}};
    int mFramesPerSecond = 20;
    uint32_t mDesktopWindow = 0;
    QProcess *mRavik = nullptr;
    QByteArray mLog;
    testsupport::PrivateSessionBus mBus;
    testsupport::FakeNotifications mNotices;
    std::unique_ptr<testsupport::BusService> mNoticeService;
    QByteArray mSavedBus;
};

} // namespace ravikprogram

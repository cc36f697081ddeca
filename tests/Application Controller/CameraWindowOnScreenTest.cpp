// The camera window as a person uses it: Capture › Camera chosen in the real menu on an X server of the
// test's own, with a test camera (colour bars) and a test microphone (a tone) that the test plugs in and
// takes away while the window is open. A photo after the countdown and a movie become library documents;
// a camera taken away in the middle of a recording leaves the movie up to then and says why.
#include "Application Controller/ChildProcessLibrary.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKMainUIView.h"
#include "Capture/RKExtDeviceList.h"
#include "Capture/RKWebCamRecordingPanel.h"
#include "Capture/RKWebCamView.h"
#include "Capture/RKWebcamController.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Media/MovieFile.h"
#include "Platform/System/MachineIdentity.h"
#include "UI/Editor/RKWindowLayouts.h"
#include "UI/PolishedWindow.h"
#include "UI/RKVolumeSlider.h"
#include "support/CaptureTestDevices.h"
#include "support/Library/OrganizerFixture.h"
#include "support/Media/MovieProbe.h"
#include "support/MountNamespace.h"
#include "support/MovieTracks.h"
#include "support/PointerArrival.h"
#include "support/PulseDaemon.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::childFailure;
using Device = testsupport::CaptureTestDevices::Device;

using CameraLibrary = ChildProcessLibrary;

const Device kCamera{true, QStringLiteral("test-camera"), QStringLiteral("Test Camera")};
const Device kOtherCamera{true, QStringLiteral("other-camera"), QStringLiteral("Other Camera")};
const Device kMicrophone{false, QStringLiteral("test-microphone"), QStringLiteral("Test Microphone")};
const Device kOtherMicrophone{false, QStringLiteral("other-microphone"), QStringLiteral("Other Microphone")};

bool showsColourBars(const QImage &image)
{
    static const QList<QRgb> bars = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255),
                                     qRgb(0, 255, 0),     qRgb(255, 0, 255), qRgb(255, 0, 0),
                                     qRgb(0, 0, 255)};
    if (image.isNull())
        return false;
    for (int bar = 0; bar < bars.size(); ++bar) {
        const QRgb pixel = image.pixel(image.width() * (2 * bar + 1) / 14, image.height() / 4);
        if (std::abs(qRed(pixel) - qRed(bars[bar])) > 24 ||
            std::abs(qGreen(pixel) - qGreen(bars[bar])) > 24 ||
            std::abs(qBlue(pixel) - qBlue(bars[bar])) > 24)
            return false;
    }
    return true;
}

// The main window with its menus and a library, driven with the pointer through the X server.
struct CameraScreen {
    QString display = qEnvironmentVariable("DISPLAY");
    PolishedWindow window;
    RKMainUIController controller{&window};
    RKMainMenu menu;
    QString told;

    CameraScreen()
    {
        controller.installIn(menu);
        for (QAction *item : menu.menuBar()->actions())
            window.menuBar()->addAction(item);
        platform::setErrorPresenter([this](const platform::ErrorReport &report) {
            told += report.title + u'\n' + report.message + u'\n';
        });
    }
    ~CameraScreen() { platform::setErrorPresenter({}); }

    bool click(QPoint at)
    {
        testsupport::movePointerUntilArrived(display, at);
        testsupport::pressPointerUntilArrived(display, true);
        testsupport::pressPointerUntilArrived(display, false);
        return true;
    }
    // Whether the window stands still: its views done sliding into the camera's layout, the camera's
    // picture on it and the top bar slid into its place. Until then its controls move away from a pointer
    // aimed at them.
    bool settled() const
    {
        const auto *bar = window.findChild<QWidget *>(QStringLiteral("ScopeBar"));
        return controller.mainUIView()->isSettled() && streaming() && bar && bar->y() == 0;
    }
    // The pointer taken to a control once the window stands still; one on the record panel shows once the
    // pointer is over the preview. False when the control is not where the pointer went.
    bool reach(QWidget *control, QPoint at)
    {
        if (!control || !testsupport::spinUntil([&] { return settled(); }))
            return false;
        const QPoint target = control->mapToGlobal(at);
        testsupport::movePointerUntilArrived(display, target);
        return testsupport::spinUntil([&] { return control->isVisible(); }) &&
               control->mapToGlobal(at) == target;
    }
    bool clickButton(const char *name)
    {
        auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name));
        return button && reach(button, button->rect().center()) && button->isEnabled() &&
               click(button->mapToGlobal(button->rect().center()));
    }
    // Capture › Camera › the camera's item.
    bool chooseCamera(const QString &name)
    {
        QMenu *capture = menu.menu(RKMainMenu::Menu::Capture);
        QMenuBar *bar = window.menuBar();
        if (!click(bar->mapToGlobal(bar->actionGeometry(capture->menuAction()).center())) ||
            !testsupport::spinUntil([&] { return capture->isVisible(); }, 10000))
            return false;
        QMenu *cameras = capture->findChild<QMenu *>(QStringLiteral("CameraMenu"));
        if (!cameras)
            return false;
        testsupport::movePointerUntilArrived(
            display, capture->mapToGlobal(capture->actionGeometry(cameras->menuAction()).center()));
        if (!testsupport::spinUntil([&] { return cameras->isVisible(); }, 10000))
            return false;
        for (QAction *item : cameras->actions())
            if (item->text() == name)
                return click(cameras->mapToGlobal(cameras->actionGeometry(item).center())) &&
                       testsupport::spinUntil([&] { return !capture->isVisible(); }, 10000);
        return false;
    }
    QStringList cameraMenuTitles()
    {
        QMenu *cameras =
            menu.menu(RKMainMenu::Menu::Capture)->findChild<QMenu *>(QStringLiteral("CameraMenu"));
        QStringList titles;
        if (!cameras)
            return titles;
        emit cameras->aboutToShow();
        for (QAction *item : cameras->actions())
            titles.append(item->text());
        return titles;
    }
    RKWebcamController *camera() const { return controller.webcamController(); }
    bool streaming() const { return camera() && camera()->sessionStatus() == RKWebcamController::kStreaming; }
    // The microphone menu opened with its button: its titles; closed again.
    QStringList microphoneTitles()
    {
        if (!camera() || !clickButton("AudioMenuButton"))
            return {QStringLiteral("(no microphone button)")};
        QMenu *microphones = camera()->microphoneMenu();
        if (!microphones || !testsupport::spinUntil([&] { return microphones->isVisible(); }, 10000))
            return {QStringLiteral("(no microphone menu)")};
        QStringList titles;
        for (QAction *item : microphones->actions())
            titles.append(item->text());
        microphones->close();
        return titles;
    }
    QString videoDeviceId() const
    {
        const auto device = camera() && camera()->captureController()
                                ? camera()->captureController()->videoDevice()
                                : std::nullopt;
        return device ? device->uniqueId : QString();
    }
};

// What every camera child starts: a session bus and a sound server of its own, the test devices, a
// library and the main window on the screen, with the camera window opened from Capture › Camera.
struct CameraSetUp {
    // A session bus of the test's own: the sleep guard of a recording asks it, and gets its answer at once.
    testsupport::PrivateSessionBus bus;
    testsupport::PulseDaemon sound;
    testsupport::CaptureTestDevices devices{true};
    CameraLibrary library;
    std::unique_ptr<CameraScreen> screen;

    // Empty when the camera window shows the camera; what went wrong otherwise.
    QString open(const Device &camera = kCamera)
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        if (!sound.start({}))
            return QStringLiteral("no sound server: ") + sound.error();
        devices.set({camera, kMicrophone});
        if (!library.open())
            return QStringLiteral("no library");
        screen = std::make_unique<CameraScreen>();
        // Title bar included, the window fits on the screen: the pointer reaches the bottom of the picture.
        screen->window.resize(1000, 640);
        screen->window.show();
        screen->window.activateWindow();
        if (!testsupport::spinUntil([&] { return screen->window.isActiveWindow(); }))
            return QStringLiteral("the main window never became active");
        if (!testsupport::spinUntil([&] { return screen->cameraMenuTitles() == QStringList{camera.name}; }))
            return QStringLiteral("Capture › Camera lists ") + screen->cameraMenuTitles().join(u',');
        if (!screen->chooseCamera(camera.name))
            return QStringLiteral("Capture › Camera › %1 could not be chosen").arg(camera.name);
        if (!testsupport::spinUntil([&] { return screen->streaming(); }))
            return QStringLiteral("the camera window never showed the camera");
        return {};
    }
};

int cameraWindow()
{
    CameraSetUp setUp;
    if (const QString failure = setUp.open(); !failure.isEmpty())
        return childFailure("%s", qPrintable(failure));
    CameraScreen &screen = *setUp.screen;
    CameraLibrary &library = setUp.library;
    testsupport::CaptureTestDevices &devices = setUp.devices;
    if (screen.controller.windowLayout() != kCameraLayout)
        return childFailure("the window shows layout %d, not the camera's", screen.controller.windowLayout());
    if (screen.microphoneTitles() != QStringList{kMicrophone.name})
        return childFailure("the microphones listed are %s",
                            qPrintable(screen.microphoneTitles().join(u',')));

    // A microphone plugged in while the window is open is listed; taken away, it is not.
    devices.set({kCamera, kMicrophone, kOtherMicrophone});
    if (!testsupport::spinUntil([&] {
            return screen.microphoneTitles() == QStringList{kMicrophone.name, kOtherMicrophone.name};
        }))
        return childFailure("the plugged-in microphone is not listed");
    devices.set({kCamera, kMicrophone});
    if (!testsupport::spinUntil([&] { return screen.microphoneTitles() == QStringList{kMicrophone.name}; }))
        return childFailure("the microphone taken away is still listed");
    // A camera plugged in takes over the window; taken away, the first one comes back.
    devices.set({kCamera, kMicrophone, kOtherCamera});
    if (!testsupport::spinUntil(
            [&] { return screen.videoDeviceId() == kOtherCamera.uniqueId && screen.streaming(); }))
        return childFailure("the plugged-in camera did not take over the window");
    if (screen.cameraMenuTitles() != QStringList{kCamera.name, kOtherCamera.name})
        return childFailure("Capture › Camera lists %s", qPrintable(screen.cameraMenuTitles().join(u',')));
    devices.set({kCamera, kMicrophone});
    if (!testsupport::spinUntil(
            [&] { return screen.videoDeviceId() == kCamera.uniqueId && screen.streaming(); }))
        return childFailure("the window did not go back to the first camera");
    if (screen.cameraMenuTitles() != QStringList{kCamera.name})
        return childFailure("the camera taken away is still in Capture › Camera");

    // A photo after the countdown.
    const size_t before = library.organizer()->documentCount();
    if (!screen.clickButton("CaptureButton"))
        return childFailure("no photo button to click");
    std::shared_ptr<RKImageDocument> photo;
    if (!testsupport::spinUntil([&] {
            photo = RKEngine::sharedEngine()->activeImageDocument();
            return library.organizer()->documentCount() == before + 1 && photo;
        }))
        return childFailure("the photo became no library document (told: %s)", qPrintable(screen.told));
    // The picture as the library keeps it, in the package's Original folder (saved on a worker thread).
    QImage kept;
    const QDir original(photo->documentPath() + QStringLiteral("/Original"));
    testsupport::spinUntil([&] {
        for (const QString &name : original.entryList(QDir::Files)) {
            kept = QImage(original.filePath(name));
            if (!kept.isNull())
                return true;
        }
        return false;
    });
    if (photo->documentSize() != QSizeF(640, 480) || !showsColourBars(kept))
        return childFailure("the photo (%g x %g, kept %d x %d) is not the camera's colour bars",
                            photo->documentSize().width(), photo->documentSize().height(), kept.width(),
                            kept.height());
    if (!screen.streaming())
        return childFailure("the window did not stay open after the photo");

    // A movie of five seconds with the microphone's sound.
    if (!screen.clickButton("RecordButton"))
        return childFailure("no record button to click");
    QElapsedTimer recording;
    recording.start();
    if (!testsupport::spinUntil([&] { return screen.camera()->deviceRecordDuration() >= 5; }, 60000))
        return childFailure("the recording never reached five seconds");
    if (!screen.clickButton("RecordButton"))
        return childFailure("no stop button to click");
    const double recorded = recording.elapsed() / 1000.0;
    std::shared_ptr<RKMovieDocument> movie;
    if (!testsupport::spinUntil([&] {
            movie = std::dynamic_pointer_cast<RKMovieDocument>(RKEngine::sharedEngine()->getActiveDocument());
            return library.organizer()->documentCount() == before + 2 && movie && !screen.camera();
        }))
        return childFailure("the movie became no library document (told: %s)", qPrintable(screen.told));
    if (screen.controller.windowLayout() != kEditorWithToolsAndLibraryLayout)
        return childFailure("the window did not come back to the editor and the library");
    auto file = platform::MovieFile::open(movie->moviePath());
    if (!file)
        return childFailure("the movie's file does not open");
    double videoSeconds = 0, audioSeconds = 0;
    for (const auto &track : file->tracks()) {
        if (track.kind == platform::MediaTrack::Kind::Video)
            videoSeconds = track.duration.seconds();
        else if (track.kind == platform::MediaTrack::Kind::Audio)
            audioSeconds = track.duration.seconds();
    }
    // About five seconds, and no more than ran between the two clicks.
    if (videoSeconds < 4.4 || videoSeconds > recorded + 0.5 || std::abs(audioSeconds - videoSeconds) > 0.5)
        return childFailure("the movie holds %g s of picture and %g s of sound, recorded in %g s",
                            videoSeconds, audioSeconds, recorded);
    // The microphone's tone at the window's volume (half), with no silence in it.
    double rate = 0;
    const std::vector<float> sound = testsupport::trackSamples(movie->moviePath(), 0, &rate);
    if (sound.empty() || rate <= 0)
        return childFailure("the movie's sound cannot be read");
    const size_t window = size_t(rate / 10);
    for (size_t start = window; start + window <= sound.size() - window; start += window) {
        float peak = 0;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(sound[i]));
        if (peak < 0.1f || peak > 0.2f)
            return childFailure("the sound's peak is %g at %g s", double(peak), double(start) / rate);
    }
    if (!screen.told.isEmpty())
        return childFailure("the person was told: %s", qPrintable(screen.told));

    // The camera taken away in the middle of a recording: told, and the movie up to then kept.
    if (!screen.chooseCamera(kCamera.name) || !testsupport::spinUntil([&] { return screen.streaming(); }))
        return childFailure("the camera window did not open again");
    // The volume's knob taken to the right end of its track: the sound is recorded at its full level.
    auto *volume = screen.window.findChild<RKVolumeSlider *>(QStringLiteral("VolumeSlider"));
    if (!screen.reach(volume, QPoint(volume->width() - 5, volume->height() - 13)))
        return childFailure("the camera view shows no volume slider");
    screen.click(volume->mapToGlobal(QPoint(volume->width() - 5, volume->height() - 13)));
    if (!testsupport::spinUntil([&] { return screen.camera()->captureController()->volumeLevel() > 0.95; }))
        return childFailure("the volume slider left the level at %g",
                            screen.camera()->captureController()->volumeLevel());
    if (!screen.clickButton("RecordButton") ||
        !testsupport::spinUntil([&] { return screen.camera()->deviceRecordDuration() >= 2; }, 60000))
        return childFailure("the second recording did not run");
    devices.set({kMicrophone});
    std::shared_ptr<RKMovieDocument> cut;
    if (!testsupport::spinUntil([&] {
            cut = std::dynamic_pointer_cast<RKMovieDocument>(RKEngine::sharedEngine()->getActiveDocument());
            return library.organizer()->documentCount() == before + 3 && cut && cut != movie &&
                   !screen.camera();
        }))
        return childFailure("the movie cut short became no document (told: %s)", qPrintable(screen.told));
    if (!screen.told.contains(QStringLiteral("The camera was disconnected")))
        return childFailure("the person was told: %s", qPrintable(screen.told));
    auto cutFile = platform::MovieFile::open(cut->moviePath());
    if (!cutFile || cutFile->tracks().isEmpty() || cutFile->tracks().front().duration.seconds() < 1.4)
        return childFailure("the movie cut short does not play");
    return 0;
}

// Run where the library lies on a small volume of its own (the test's temporary folder): a recording
// that fills it to below the guard's 64 MiB stops, keeps what it recorded and says so.
int nearlyFullDisk()
{
    CameraSetUp setUp;
    if (const QString failure = setUp.open(); !failure.isEmpty())
        return childFailure("%s", qPrintable(failure));
    CameraScreen &screen = *setUp.screen;
    const size_t before = setUp.library.organizer()->documentCount();
    if (!screen.clickButton("RecordButton") ||
        !testsupport::spinUntil([&] { return screen.camera()->deviceRecordDuration() >= 1; }, 60000))
        return childFailure("the recording did not start (told: %s)", qPrintable(screen.told));
    // Something else takes the room: less than 64 MiB is left.
    const std::optional<qint64> free = platform::availableDiskSpace(QDir::tempPath());
    QFile filler(QDir::temp().filePath(QStringLiteral("filler")));
    if (!free || !filler.open(QIODevice::WriteOnly))
        return childFailure("the small volume cannot be filled");
    const QByteArray block(1 << 20, 'x');
    for (qint64 left = *free - (60ll << 20); left > 0; left -= block.size())
        filler.write(block);
    filler.close();
    std::shared_ptr<RKMovieDocument> movie;
    if (!testsupport::spinUntil(
            [&] {
                movie =
                    std::dynamic_pointer_cast<RKMovieDocument>(RKEngine::sharedEngine()->getActiveDocument());
                return setUp.library.organizer()->documentCount() == before + 1 && movie && !screen.camera();
            },
            60000))
        return childFailure("the recording on the full disk became no document (told: %s)",
                            qPrintable(screen.told));
    if (!screen.told.contains(QStringLiteral("The disk is almost full")))
        return childFailure("the person was told: %s", qPrintable(screen.told));
    auto file = platform::MovieFile::open(movie->moviePath());
    if (!file || file->tracks().isEmpty() || file->tracks().front().duration.seconds() < 0.9)
        return childFailure("what was recorded before the disk filled does not play");
    return 0;
}

// The record panel over the picture: shown by the pointer moving over the picture, hidden a while after
// it stops, kept while the pointer rests on it, and dragged within the picture's edges by a press on it.
int recordPanel()
{
    CameraSetUp setUp;
    if (const QString failure = setUp.open(); !failure.isEmpty())
        return childFailure("%s", qPrintable(failure));
    CameraScreen &screen = *setUp.screen;
    auto *preview = screen.window.findChild<RKWebCamView *>(QStringLiteral("CaptureView"));
    auto *panel = screen.window.findChild<RKWebCamRecordingPanel *>(QStringLiteral("RecordPanel"));
    if (!preview || !panel || panel->parentWidget() != preview->parentWidget())
        return childFailure("the record panel does not float over the picture");
    const QString &display = screen.display;
    // A smaller window, so that the pointer can go past the picture's edges on the screen.
    screen.window.resize(900, 600);
    if (!testsupport::spinUntil([&] { return preview->height() < 500 && preview->width() < 700; }))
        return childFailure("the picture did not follow the smaller window");
    auto shown = [&] { return panel->isShown() && panel->isVisible(); };
    auto hidden = [&] { return !panel->isVisible(); };
    // Places on the picture away from the panel, and a place on the panel that no control covers.
    const QPoint away = preview->mapToGlobal(QPoint(40, 40));
    const QPoint awayToo = preview->mapToGlobal(QPoint(80, 60));
    auto grip = [&] {
        for (int x = panel->width() - 1; x >= 0; --x)
            if (!panel->childAt(x, panel->height() / 2))
                return panel->mapToGlobal(QPoint(x - 2, panel->height() / 2));
        return QPoint();
    };
    const int hideWait = 20000;

    testsupport::movePointerUntilArrived(display, away);
    if (!testsupport::spinUntil(shown))
        return childFailure("moving over the picture does not show the record panel");
    if (!testsupport::spinUntil(hidden, hideWait))
        return childFailure("the record panel stays after the pointer stopped moving");
    testsupport::movePointerUntilArrived(display, awayToo);
    if (!testsupport::spinUntil(shown))
        return childFailure("moving over the picture again does not show the record panel");
    // Resting on the panel: the hide timer set by the move over the picture fires and the panel stays.
    if (!screen.camera()->isRecordPanelTimerRunning())
        return childFailure("no hide timer runs after a move over the picture");
    const QPoint hold = grip();
    if (hold.isNull())
        return childFailure("the record panel has no free place to take hold of");
    testsupport::movePointerUntilArrived(display, hold);
    if (!testsupport::spinUntil([&] { return !screen.camera()->isRecordPanelTimerRunning(); }, hideWait))
        return childFailure("the hide timer never fired");
    QCoreApplication::processEvents();
    if (!shown())
        return childFailure("the record panel hid with the pointer resting on it");

    // Dragged past the picture's right and bottom edges: it stops flush with them.
    testsupport::pressPointerUntilArrived(display, true);
    const QRect picture = preview->geometry();
    const QPoint past = preview->mapToGlobal(QPoint(preview->width() + 40, preview->height() + 40));
    testsupport::movePointerUntilArrived(display, (hold + past) / 2);
    testsupport::movePointerUntilArrived(display, past);
    testsupport::pressPointerUntilArrived(display, false);
    const QRect dragged = panel->geometry();
    if (dragged.right() != picture.right() || dragged.bottom() != picture.bottom())
        return childFailure(
            "the panel dragged past the edges lies at %d,%d %dx%d in the picture's %d,%d %dx%d", dragged.x(),
            dragged.y(), dragged.width(), dragged.height(), picture.x(), picture.y(), picture.width(),
            picture.height());
    // A press beside the panel and a drag move nothing.
    testsupport::movePointerUntilArrived(display, away);
    testsupport::pressPointerUntilArrived(display, true);
    testsupport::movePointerUntilArrived(display, away + QPoint(120, 90));
    testsupport::movePointerUntilArrived(display, away + QPoint(-30, 200));
    testsupport::pressPointerUntilArrived(display, false);
    if (panel->geometry() != dragged)
        return childFailure("a drag beside the panel moved it");
    if (!shown())
        return childFailure("the record panel is not shown after a drag over the picture");
    return 0;
}

// The model a machine without firmware tables of its own is given for the movie format's test: a board's
// device tree names it, ended by a zero byte as the kernel ends it.
const char kTestBoard[] = "Ravik Test Board";

// A movie recorded in the window is H.264 at the bit rate its picture size calls for, its sound AAC at
// the microphone's rate and channels, and it names the machine it was made on. The camera shows noise,
// which no encoder makes smaller than the bit rate allows.
int movieFormat()
{
    CameraSetUp setUp;
    const Device noisyCamera{true, QStringLiteral("noisy-camera"), QStringLiteral("Noisy Camera"),
                             QStringLiteral("snow")};
    if (const QString failure = setUp.open(noisyCamera); !failure.isEmpty())
        return childFailure("%s", qPrintable(failure));
    CameraScreen &screen = *setUp.screen;
    const size_t before = setUp.library.organizer()->documentCount();
    if (!screen.clickButton("RecordButton"))
        return childFailure("no record button to click");
    if (!testsupport::spinUntil([&] { return screen.camera()->deviceRecordDuration() >= 5; }, 60000))
        return childFailure("the recording never reached five seconds");
    if (!screen.clickButton("RecordButton"))
        return childFailure("no stop button to click");
    std::shared_ptr<RKMovieDocument> movie;
    if (!testsupport::spinUntil([&] {
            movie = std::dynamic_pointer_cast<RKMovieDocument>(RKEngine::sharedEngine()->getActiveDocument());
            return setUp.library.organizer()->documentCount() == before + 1 && movie && !screen.camera();
        }))
        return childFailure("the movie became no library document (told: %s)", qPrintable(screen.told));
    const testsupport::ProbedMovie probed = testsupport::probeMovie(movie->moviePath());
    if (!probed.error.isEmpty())
        return childFailure("%s", qPrintable(probed.error));
    const auto &picture = probed.picture, &sound = probed.sound;
    if (!picture || !sound)
        return childFailure("the movie lacks its picture or its sound");
    // 640 x 480 at 10.1 bits a pixel.
    if (picture->codec != QLatin1String("h264") || picture->width != 640 || picture->height != 480 ||
        std::abs(double(picture->bitRate) - 3102720.0) > 3102720.0 * 0.2)
        return childFailure("the picture is %s %d x %d at %lld bit/s", qPrintable(picture->codec),
                            picture->width, picture->height, picture->bitRate);
    // The microphone's 48 kHz in two channels, at 64 kbit/s each.
    if (sound->codec != QLatin1String("aac") || sound->sampleRate != 48000 || sound->channels != 2 ||
        std::abs(double(sound->bitRate) - 128000.0) > 128000.0 * 0.1)
        return childFailure("the sound is %s at %d Hz in %d channels, %lld bit/s", qPrintable(sound->codec),
                            sound->sampleRate, sound->channels, sound->bitRate);
    // The machine's model (this program knows of no place to give as the location).
    if (platform::machineModel().isEmpty())
        return childFailure("the machine tells no model, not even the test's board");
    if (probed.tags.value(QStringLiteral("model")) != platform::machineModel() ||
        probed.tags.contains(QStringLiteral("location")))
        return childFailure(
            "the movie's metadata is model \"%s\", location \"%s\" on a machine of model \"%s\"",
            qPrintable(probed.tags.value(QStringLiteral("model"))),
            qPrintable(probed.tags.value(QStringLiteral("location"))), qPrintable(platform::machineModel()));
    if (!screen.told.isEmpty())
        return childFailure("the person was told: %s", qPrintable(screen.told));
    return 0;
}

// Where the camera window's top bar went, move by move.
struct TopBarMoves : QObject {
    QList<int> tops;
    int height = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move && watched->objectName() == QLatin1String("ScopeBar")) {
            tops.append(static_cast<QWidget *>(watched)->y());
            height = static_cast<QWidget *>(watched)->height();
        }
        return false;
    }
    // The moves since the given one went from above the window's top edge to it (or back), step by
    // step: a slide, not a jump.
    bool slid(qsizetype from, int start, int end) const
    {
        const QList<int> moves = tops.mid(from);
        if (moves.size() < 3 || moves.last() != end || height <= 0)
            return false;
        int intermediate = 0;
        for (qsizetype i = 0; i < moves.size(); ++i) {
            if ((start < end && (moves[i] < start || moves[i] > end)) ||
                (start > end && (moves[i] > start || moves[i] < end)))
                return false;
            if (i > 0 && (start < end ? moves[i] < moves[i - 1] : moves[i] > moves[i - 1]))
                return false;
            intermediate += moves[i] != start && moves[i] != end;
        }
        return intermediate > 0;
    }
    QString text() const
    {
        QStringList all;
        for (int top : tops)
            all.append(QString::number(top));
        return all.join(u' ');
    }
};

// The top bar slides in from above when the camera window opens, carries the Done button, and slides
// out again when the person is done.
int topBar()
{
    TopBarMoves moves;
    qApp->installEventFilter(&moves);
    CameraSetUp setUp;
    if (const QString failure = setUp.open(); !failure.isEmpty())
        return childFailure("%s", qPrintable(failure));
    CameraScreen &screen = *setUp.screen;
    auto *bar = screen.window.findChild<QWidget *>(QStringLiteral("ScopeBar"));
    if (!bar)
        return childFailure("the camera window has no top bar");
    if (!testsupport::spinUntil(
            [&] { return bar->y() == 0 && !moves.tops.isEmpty() && moves.tops.last() == 0; }))
        return childFailure("the top bar never came into view (its tops: %s)", qPrintable(moves.text()));
    if (!moves.slid(0, -bar->height(), 0))
        return childFailure("the top bar did not slide in from above the window (its tops: %s)",
                            qPrintable(moves.text()));
    const qsizetype shown = moves.tops.size();
    const int previousLayout = kEditorWithToolsAndLibraryLayout;
    if (!screen.clickButton("DoneButton"))
        return childFailure("the top bar's Done button cannot be clicked");
    if (!testsupport::spinUntil(
            [&] { return !screen.camera() && screen.controller.windowLayout() == previousLayout; }))
        return childFailure("Done did not end the camera window's visit (layout %d)",
                            screen.controller.windowLayout());
    if (!moves.slid(shown, 0, -moves.height))
        return childFailure("the top bar did not slide out (its tops: %s)", qPrintable(moves.text()));
    qApp->removeEventFilter(&moves);
    return 0;
}

const bool registered =
    testsupport::registerChildProcess(QStringLiteral("camera-window"), cameraWindow) &&
    testsupport::registerChildProcess(QStringLiteral("camera-record-panel"), recordPanel) &&
    testsupport::registerChildProcess(QStringLiteral("camera-full-disk"), nearlyFullDisk) &&
    testsupport::registerChildProcess(QStringLiteral("camera-movie-format"), movieFormat) &&
    testsupport::registerChildProcess(QStringLiteral("camera-top-bar"), topBar);

// Runs the child on an X server of its own in a user and mount namespace whose mounts the shell command
// makes first ($1 in it: the folder), with the variables set; skipped where this machine gives a test no
// such namespace.
void runChildOnScreenInAMountNamespace(const QString &name, const QString &mounts, const QString &folder,
                                       const QMap<QString, QString> &variables)
{
    const QStringList wrapper = testsupport::inAMountNamespace(mounts, folder);
    if (wrapper.isEmpty())
        GTEST_SKIP() << "this machine gives a test no mount namespace of its own";
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->startWindowManager());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server->displayName());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    for (auto variable = variables.begin(); variable != variables.end(); ++variable)
        environment.insert(variable.key(), variable.value());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = wrapper.mid(1);
    arguments << QCoreApplication::applicationFilePath() << testsupport::childProcessArguments(name);
    child.start(wrapper.front(), arguments);
    const bool ended = child.waitForFinished(240000);
    const std::string said = child.readAll().toStdString();
    ASSERT_TRUE(ended) << said;
    EXPECT_EQ(child.exitCode(), 0) << said;
}

} // namespace

TEST(CameraWindowOnScreen, ListsDevicesAsTheyComeAndGoAndFilesPhotosAndMovies)
{
    ASSERT_TRUE(registered);
    testsupport::runChildProcessOnScreen(QStringLiteral("camera-window"), 240000);
}

TEST(CameraWindowOnScreen, TheRecordPanelShowsWithThePointerHidesWhenItRestsAndDragsWithinThePicture)
{
    ASSERT_TRUE(registered);
    testsupport::runChildProcessOnScreen(QStringLiteral("camera-record-panel"), 240000);
}

TEST(CameraWindowOnScreen, AMovieIsH264AtTheBitRateOfItsSizeWithAacSoundAndNamesTheMachine)
{
    ASSERT_TRUE(registered);
    // A machine whose firmware names no model (a container) is given a board's device tree that does.
    QTemporaryDir folder;
    runChildOnScreenInAMountNamespace(
        QStringLiteral("camera-movie-format"),
        QStringLiteral(
            "if [ ! -s /sys/class/dmi/id/product_name ]; then mount -t tmpfs tmpfs /sys/firmware && "
            "mkdir -p /sys/firmware/devicetree/base && "
            "printf '%1\\000' > /sys/firmware/devicetree/base/model; fi")
            .arg(QString::fromLatin1(kTestBoard)),
        folder.filePath(QStringLiteral("unused")), {});
}

TEST(CameraWindowOnScreen, TheTopBarSlidesInWhenTheWindowOpensAndOutWhenThePersonIsDone)
{
    ASSERT_TRUE(registered);
    testsupport::runChildProcessOnScreen(QStringLiteral("camera-top-bar"), 240000);
}

TEST(CameraWindowOnScreen, ANearlyFullDiskStopsTheRecordingKeepsItAndSaysSo)
{
    ASSERT_TRUE(registered);
    QTemporaryDir folder;
    const QString volume = folder.filePath(QStringLiteral("volume"));
    // The child's temporary folders, its library among them, on the small volume.
    runChildOnScreenInAMountNamespace(QStringLiteral("camera-full-disk"),
                                      QStringLiteral("mount -t tmpfs -o size=100m tmpfs \"$1\""), volume,
                                      {{QStringLiteral("TMPDIR"), volume}});
}

// The headline figures of capturing: from the full-screen hot key pressed on a 3840 x 2160 screen to the
// whole capture package in the library, measured end to end on the real programs: the usual case with the
// main application running with its default settings (flash and sound on; the helper hands the picture
// over the link and the application saves it) on a noise-like and on a desktop-like screen, and the helper
// on its own; beside them, in the same run, scrot saving the same screen to a PNG file, as a yardstick.
#include "Capture/RKCaptureProtocols.h"
#include "Helper/RKHelperKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKUserPreferences.h"
#include "support/KeyboardPresser.h"
#include "support/ScreenPictures.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr uint32_t kShift = 0xffe1, kSuper = 0xffeb;

QRgb noise(int x, int y)
{
    quint32 state = quint32(y) * 2654435761u ^ quint32(x) * 40503u;
    state = state * 1664525u + 1013904223u;
    return 0xff000000u | (state >> 8);
}

qsizetype packagesIn(const QString &images)
{
    return QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Waits, polling every millisecond, until the library holds more than count packages.
bool waitForPackage(const QString &images, qsizetype count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (packagesIn(images) <= count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(1000);
    }
    return true;
}

// Waits until the helper has done all it does for every capture in the library: the copy for the clipboard
// (in its private folder) is the last thing, after the package and its row.
bool waitUntilIdle(const QString &images, const QString &temporary, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const auto idle = [&] {
        const QStringList packages = QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return std::all_of(packages.begin(), packages.end(), [&](const QString &package) {
            return QFileInfo::exists(temporary + QLatin1Char('/') + QFileInfo(package).completeBaseName() +
                                     QStringLiteral(".png"));
        });
    };
    while (!idle()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(1000);
    }
    return true;
}

// The iterations' times, whose median goes beside the mean as a counter: on a busy machine one slow
// iteration moves the mean far more than the median.
class IterationTimes {
public:
    void add(std::chrono::steady_clock::time_point start, benchmark::State &state)
    {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        mSeconds.push_back(seconds);
    }
    void report(benchmark::State &state)
    {
        if (mSeconds.empty())
            return;
        std::sort(mSeconds.begin(), mSeconds.end());
        const size_t middle = mSeconds.size() / 2;
        const double median =
            mSeconds.size() % 2 == 1 ? mSeconds[middle] : (mSeconds[middle - 1] + mSeconds[middle]) / 2.0;
        state.counters["median_ms"] = median * 1000.0;
    }

private:
    std::vector<double> mSeconds;
};

// A screen of the whole size showing the picture, made once per run.
std::unique_ptr<testsupport::XvfbServer> screenShowing(std::function<QRgb(int, int)> pixel)
{
    auto server = testsupport::XvfbServer::start({QSize(kWidth, kHeight), true});
    if (server) {
        testsupport::XvfbServer::Window window;
        window.rect = QRect(0, 0, kWidth, kHeight);
        window.pixel = std::move(pixel);
        window.overrideRedirect = true;
        server->createWindow(window);
    }
    return server;
}

// The noise-like screen, shared by every case of the run that uses it.
testsupport::XvfbServer *noiseScreen()
{
    static const std::unique_ptr<testsupport::XvfbServer> x = screenShowing(noise);
    return x.get();
}

// The desktop-like screen: windows of text over a plain background.
testsupport::XvfbServer *desktopScreen()
{
    static const std::unique_ptr<testsupport::XvfbServer> x = [] {
        const QImage picture = benchscreen::desktopPicture(QSize(kWidth, kHeight));
        return screenShowing([picture](int x, int y) { return picture.pixel(x, y); });
    }();
    return x.get();
}

testsupport::XvfbServer *screenOfKind(int64_t kind)
{
    return kind == 0 ? noiseScreen() : desktopScreen();
}

// Argument 0: each press as soon as the last package is there (the helper may still be busy with the
// last capture's row and clipboard copy); 1: each press once the helper is done with the last capture.
void BM_HotKeyToLibraryPackageNoise(benchmark::State &state)
{
    const bool fromIdle = state.range(0) != 0;
    testsupport::XvfbServer *x = noiseScreen();
    if (!x) {
        state.SkipWithError("no Xvfb");
        return;
    }

    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("RavikLibrary.libRavik"));
    const QString images = library + QStringLiteral("/Images");
    QDir().mkpath(RKDatabaseBuilder::databaseFolder(library));
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    if (database->createDatabaseAtPath(RKDatabaseBuilder::databasePath(library)) != 1) {
        state.SkipWithError("no database");
        return;
    }
    database->closeDatabase();
    platform::UserDefaults scratch(QStringLiteral("com.brightfold.Ravik.hotkeybench"));
    const QVariantMap settings{
        {kHelperCaptureProperties,
         QVariantMap{{kShowRavikAfterCapture, 0},
                     {kShowFlashLight, 0},
                     {kPlayClickSound, 0},
                     {kCaptureMousePointer, 0},
                     {kHotKeysValues, RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(scratch)}}},
        {kPackageLoaction, library},
        {kPrefixFormat, QStringLiteral("Bench")},
        {kDocumentNameType, 0}};
    const QString settingsFolder = folder.filePath(QStringLiteral("settings"));
    const QString settingsFile =
        settingsFolder + QStringLiteral("/%1/%1.plist").arg(kRavikHelperBundleIdentifier);
    QDir().mkpath(QFileInfo(settingsFile).path());
    if (!platform::PropertyList::writeFile(settings, settingsFile)) {
        state.SkipWithError("the settings cannot be written");
        return;
    }
    const QString runtime = folder.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("RAVIK_DEFAULTS_DIR"), settingsFolder);
    environment.insert(QStringLiteral("RAVIK_APPLICATION_PATH"), QStringLiteral("/bin/true"));
    environment.insert(QStringLiteral("HOME"), folder.path());
    // Whatever the helper puts in the temporary folder goes with the run's folder.
    const QString shared = folder.filePath(QStringLiteral("tmp"));
    // The clipboard copies of the captures: the helper's private folder in its runtime folder.
    const QString temporary = runtime + u'/' + kRavikHelperExecutableName + QStringLiteral("-tmp/Clipboard");
    QDir().mkpath(shared);
    environment.insert(QStringLiteral("TMPDIR"), shared);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x->displayName());
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(RAVIK_HELPER_PROGRAM), {});
    if (!helper.waitForStarted(10000)) {
        state.SkipWithError("the helper did not start");
        return;
    }
    // The first capture, outside the measurement, also waits for the helper to hold its hot keys.
    // Each attempt waits long enough that no second capture is still on its way when it succeeds.
    bool first = false;
    for (int attempt = 0; attempt < 30 && !first; ++attempt) {
        testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'});
        first = waitForPackage(images, 0, 3000);
    }
    if (!first || !waitUntilIdle(images, temporary, 30000)) {
        state.SkipWithError("the hot key made no package");
        helper.kill();
        helper.waitForFinished(5000);
        return;
    }
    for (auto _ : state) {
        if (fromIdle && !waitUntilIdle(images, temporary, 30000)) {
            state.SkipWithError("the helper did not finish its last capture");
            break;
        }
        const qsizetype before = packagesIn(images);
        const auto start = std::chrono::steady_clock::now();
        testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'});
        if (!waitForPackage(images, before, 30000)) {
            state.SkipWithError("no package");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const QStringList saved = QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!saved.isEmpty()) {
        const QString name = QFileInfo(saved.first()).completeBaseName();
        state.counters["MB"] =
            double(
                QFileInfo(QStringLiteral("%1/%2/Original/%3.png").arg(images, saved.first(), name)).size()) /
            1e6;
    }
    helper.kill();
    helper.waitForFinished(5000);
}

// Whether the PNG file is all there: it ends with its last chunk.
bool pngIsWhole(const QString &path)
{
    static const QByteArray kEnd = QByteArray::fromHex("49454e44ae426082");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEnd.size() || !file.seek(file.size() - kEnd.size()))
        return false;
    return file.read(kEnd.size()) == kEnd;
}

// A package the main application has finished: its summary, its document, its picture and, written
// last, its thumbnail are there, each whole.
qsizetype completePackagesIn(const QString &images)
{
    qsizetype complete = 0;
    for (const QString &package : QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = images + QLatin1Char('/') + package;
        const QString name = QFileInfo(package).completeBaseName();
        if (QFileInfo::exists(folder + QStringLiteral("/Summary.plist")) &&
            QFileInfo::exists(folder + QStringLiteral("/RavikDocument.xml")) &&
            pngIsWhole(QStringLiteral("%1/Original/%2.png").arg(folder, name)) &&
            pngIsWhole(folder + QStringLiteral("/Thumbnail/Thumbnail.png")))
            ++complete;
    }
    return complete;
}

bool waitForCompletePackage(const QString &images, qsizetype count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (completePackagesIn(images) <= count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(1000);
    }
    return true;
}

// The usual case: the main application runs and links to its helper; the hot key goes to the helper,
// which grabs the screen and hands the picture to the application, which saves the package. Argument 0:
// the noise-like screen, 1: the desktop-like one.
void BM_HotKeyToLibraryPackageWithApplication(benchmark::State &state)
{
    testsupport::XvfbServer *x = screenOfKind(state.range(0));
    if (!x) {
        state.SkipWithError("no Xvfb");
        return;
    }
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    const QString library = home + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik");
    const QString images = library + QStringLiteral("/Images");
    const QString settingsFolder = folder.filePath(QStringLiteral("settings"));
    const QString runtime = folder.filePath(QStringLiteral("run"));
    for (const QString &made : {home, settingsFolder, runtime})
        QDir().mkpath(made);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The application's own settings, which it sends to its helper: its defaults (the flash, the click,
    // the pointer, the window coming forward and the clipboard copy all as it ships), the library in the
    // run's folder.
    const QString settingsFile =
        settingsFolder + QStringLiteral("/com.brightfold.Ravik/com.brightfold.Ravik.plist");
    QDir().mkpath(QFileInfo(settingsFile).path());
    const QVariantMap settings{
        {kPackageLocationKey, library},
        {kDownloadLocationKey, QFileInfo(library).path()},
        // This version's licence was agreed to, so no question holds the start.
        {QStringLiteral("LastActiveVersion"),
         platform::Bundle::mainBundle().objectForInfoDictionaryKey(platform::kBundleShortVersionKey)}};
    if (!platform::PropertyList::writeFile(settings, settingsFile)) {
        state.SkipWithError("the settings cannot be written");
        return;
    }
    QProcess ravik;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("RAVIK_DEFAULTS_DIR"), settingsFolder);
    environment.insert(QStringLiteral("RAVIK_HELPER_PATH"), QStringLiteral(RAVIK_HELPER_PROGRAM));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x->displayName());
    environment.remove(QStringLiteral("DESKTOP_AUTOSTART_ID"));
    ravik.setProcessEnvironment(environment);
    ravik.setProcessChannelMode(QProcess::ForwardedChannels);
    ravik.start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {});
    const auto stop = [&] {
        for (const platform::RunningProcess &process :
             platform::runningProcessesNamed(QStringLiteral("RavikHelper")))
            if (platform::processEnvironmentValue(process.processId, QStringLiteral("XDG_RUNTIME_DIR")) ==
                runtime)
                ::kill(pid_t(process.processId), SIGKILL);
        ravik.kill();
        ravik.waitForFinished(5000);
    };
    if (!ravik.waitForStarted(10000)) {
        state.SkipWithError("the application did not start");
        return;
    }
    // The first capture, outside the measurement, also waits for the link and the helper's hot keys.
    bool first = false;
    for (int attempt = 0; attempt < 40 && !first; ++attempt) {
        testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'});
        first = waitForCompletePackage(images, 0, 3000);
    }
    if (!first) {
        state.SkipWithError("the hot key made no package");
        stop();
        return;
    }
    // Whatever a late second press of the first round made is there before the measurement starts.
    waitForCompletePackage(images, completePackagesIn(images), 2000);
    // The application's window back on the screen after a capture, and a moment for the application to
    // finish showing the capture in it, as a person's next press comes after a glance at it.
    const auto settled = [&] {
        QElapsedTimer timer;
        timer.start();
        const auto windowShown = [&] {
            const auto windows = x->viewableTopLevelWindows();
            return std::any_of(windows.begin(), windows.end(), [](const auto &window) {
                return window.second != QRect(0, 0, kWidth, kHeight);
            });
        };
        while (!windowShown()) {
            if (timer.elapsed() > 30000)
                return false;
            QThread::usleep(1000);
        }
        QThread::msleep(500);
        return true;
    };
    if (!settled()) {
        state.SkipWithError("the application's window did not come back after the first capture");
        stop();
        return;
    }
    IterationTimes times;
    for (auto _ : state) {
        const qsizetype complete = completePackagesIn(images);
        const auto start = std::chrono::steady_clock::now();
        testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'});
        if (!waitForCompletePackage(images, complete, 30000)) {
            state.SkipWithError("no package");
            break;
        }
        times.add(start, state);
        if (!settled()) {
            state.SkipWithError("the application's window did not come back after the capture");
            break;
        }
    }
    times.report(state);
    stop();
}

// scrot saving the same screen to a PNG file: from its start to its end, the file written. Argument as
// for the case with the main application.
void BM_ScrotFullScreen(benchmark::State &state)
{
    const QString scrot = QStandardPaths::findExecutable(QStringLiteral("scrot"));
    if (scrot.isEmpty()) {
        state.SkipWithError("scrot is not installed (scripts/install-deps installs it): no yardstick figure");
        return;
    }
    testsupport::XvfbServer *x = screenOfKind(state.range(0));
    if (!x) {
        state.SkipWithError("no Xvfb");
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scrot.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x->displayName());
    IterationTimes times;
    for (auto _ : state) {
        QFile::remove(path);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        const auto start = std::chrono::steady_clock::now();
        process.start(scrot, {QStringLiteral("--overwrite"), path});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0 || !QFileInfo(path).isFile()) {
            state.SkipWithError("scrot did not save the screen");
            process.kill();
            process.waitForFinished(5000);
            break;
        }
        times.add(start, state);
    }
    times.report(state);
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

} // namespace

// Each screen's case with the main application, and scrot on the same screens in the same run.
BENCHMARK(BM_HotKeyToLibraryPackageWithApplication)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_ScrotFullScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_HotKeyToLibraryPackageNoise)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

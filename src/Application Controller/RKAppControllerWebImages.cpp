// The browser extension's pictures: the local upload server and what becomes of each upload.
#include "Application Controller/RKAppController.h"

#include "Application Controller/RKHTTPConnection.h"
#include "Capture/RKCaptureProtocols.h"
#include "Document/RKPackageFiles.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineKeys.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Network/TcpPeerCredentials.h"
#include "UI/RKErrorPresenter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTimer>

#include <condition_variable>

#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcAppController)

namespace {

// Used when the stored port setting lies outside 1 to 65535.
constexpr int kWebExtensionPort = 58540;
// 64 MiB, or 67108864 bytes, handed to the server as its upload limit.
constexpr qint64 kMaximumUpload = 64 * 1024 * 1024;
// Larger pictures than this are not decoded: a small file can claim any size.
constexpr qint64 kMaximumPixels = 16384LL * 16384;
const QString kWebExtensionServerPortKey = QStringLiteral("WebExtensionServerPort");
// Creation type of a web page's picture.
constexpr int kWebPageCreationType = 1;

using Answer = platform::HttpBodyReceiver::Answer;

} // namespace

// Hands an upload from the connection's thread to the main thread and its answer back; once closing, no
// connection waits any longer and none reaches the controller.
struct RKAppController::WebUploadGate {
    // Guards closing and also the answer of each upload that shares this gate, so a waiting
    // connection sees both change consistently.
    std::mutex lock;
    // Shared by all waiting connections, so it is signalled with notify_all; each one then checks
    // its own answer.
    std::condition_variable changed;
    bool closing = false;
};

// Builds a new gate and server for each launch, so a gate once closed is never reopened. The
// connections get their temporary folder and a way to the main thread through the factory given to
// the server. Without the folder nothing is started.
void RKAppController::launchServer()
{
    // The old server lets go of the port before a new one asks for it.
    stopServer();
    const int configured = int(defaults().integerForKey(kWebExtensionServerPortKey));
    // The range is checked before the narrowing to 16 bits: 8080 is kept, while 0 or 70000 gives
    // 58540. Unchecked, 70000 would wrap to 4464.
    const quint16 port = quint16(configured > 0 && configured < 65536 ? configured : kWebExtensionPort);
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(QStringLiteral("RavikWebUploads"), &error);
    if (folder.isEmpty()) {
        qCWarning(lcAppController) << "Error starting HTTP Server:" << error.localizedDescription();
        return;
    }
    // Shared with the handover below, since a function queued for the main thread can outlive the
    // member that stopServer resets.
    auto gate = std::make_shared<WebUploadGate>();
    mWebUploadGate = gate;
    // Runs on a connection's thread and blocks it until the main thread has answered or the gate
    // closes.
    const auto handOver = [this, gate](const QVariantMap &upload) {
        // Shared ownership keeps the answer's storage alive for the main thread's function even
        // after the connection has stopped waiting because of closing.
        auto answer = std::make_shared<std::optional<Answer>>();
        platform::onMainThread([this, gate, answer, upload] {
            Answer result{503, "Ravik is quitting"};
            {
                std::lock_guard<std::mutex> hold(gate->lock);
                if (gate->closing) {
                    *answer = result;
                    gate->changed.notify_all();
                    return;
                }
            }
            // The lock is released during the save. The mutex is not recursive, so a stopServer
            // reached from inside the save could not take it if it were still held here.
            result = saveImageToRavik(upload);
            std::lock_guard<std::mutex> hold(gate->lock);
            *answer = result;
            gate->changed.notify_all();
        });
        std::unique_lock<std::mutex> hold(gate->lock);
        // The condition is checked before sleeping and after each wake-up, so an answer that came
        // early is not missed and one meant for another connection does not end this wait.
        gate->changed.wait(hold, [&] { return answer->has_value() || gate->closing; });
        return answer->value_or(Answer{503, "Ravik is quitting"});
    };
    // Created once only: the watcher itself leads back to launchServer, and each further launch
    // would otherwise add another.
    if (!mSessionWatcher)
        mSessionWatcher = platform::SessionWatcher::watch([this](bool active) {
            if (!active) {
                stopServer();
                return;
            }
            // The state is checked when the three seconds are over, not when they begin, because
            // the program may be terminating or the server listening again by then. With this
            // object as context, the timer's function is dropped if the controller is destroyed
            // first.
            QTimer::singleShot(3000, this, [this] {
                if (!mTerminated && !isServerListening())
                    launchServer();
            });
        });
    httpServer = std::make_unique<platform::LoopbackHttpServer>(port, kMaximumUpload, [folder, handOver] {
        return std::make_unique<RKHTTPConnection>(folder, handOver);
    });
    startServer();
}

// Tries to listen with the server that launchServer made; without one it does nothing. A failure
// is logged and leaves the program running.
void RKAppController::startServer()
{
    if (!httpServer)
        return;
    QString error;
    if (!httpServer->start(&error)) {
        // Another program has the port, this one goes on without the extension. When it is another user's
        // (their Ravik, on a computer several people use), this person is told once why the extension's
        // pictures do not reach them.
        qCWarning(lcAppController).noquote() << "Error starting HTTP Server:" << error;
        const std::optional<uint> holder = platform::loopbackTcpListenerUserId(httpServer->port());
        // An unknown holder or a port held by the same user stays in the log only. With user 1000
        // running this and user 1001 holding the port, the message appears, once for this
        // controller.
        if (holder && *holder != uint(::geteuid()) && !mToldOfTakenPort) {
            mToldOfTakenPort = true;
            platform::presentError(platform::localized(QStringLiteral("WEB_EXTENSION_PORT_TAKEN_TITLE")),
                                   platform::localized(QStringLiteral("WEB_EXTENSION_PORT_TAKEN_MSG")));
        }
        return;
    }
    qCInfo(lcAppController) << "taking the browser extension's pictures on 127.0.0.1 port"
                            << httpServer->port();
}

// The gate must close before the server is destroyed. Otherwise a connection could wait for the
// main thread while the main thread waits for that connection, and neither would go on. Calling
// this with nothing running is harmless.
void RKAppController::stopServer()
{
    if (mWebUploadGate) {
        std::lock_guard<std::mutex> hold(mWebUploadGate->lock);
        mWebUploadGate->closing = true;
        mWebUploadGate->changed.notify_all();
    }
    // Waits for the connections under way, which no longer wait for this thread.
    httpServer.reset();
    mWebUploadGate.reset();
}

// Turns one upload into a library document and returns the HTTP status for the browser. Every
// check comes before createDocumentWithInfo, so a refused upload creates no document.
Answer RKAppController::saveImageToRavik(const QVariantMap &upload)
{
    if (appLaunchStage() < kStageReady || mTerminated)
        return {503, "the library is not open"};
    QImageReader reader(upload.value(QStringLiteral("image")).toString(), "png");
    const QSize size = reader.size();
    QImage image;
    // The size is asked for before the pixels are decoded. Widening to 64 bits comes before the
    // multiplication: 65536 by 65536 is 4294967296, too much for an int, and is refused, while
    // 16384 by 16384 just passes.
    if (size.isValid() && qint64(size.width()) * size.height() <= kMaximumPixels)
        image = reader.read();
    // A null image stands for an unknown size, too many pixels or a failed decode alike.
    if (image.isNull()) {
        qCWarning(lcAppController) << "a picture from the browser could not be read";
        platform::presentError(platform::localized(QStringLiteral("WEB_EXTENSION_IMAGE_UNREADABLE_TITLE")),
                               platform::localized(QStringLiteral("WEB_EXTENSION_IMAGE_UNREADABLE_MSG")));
        return {400, "the picture cannot be read"};
    }
    QVariantMap info{{kCapturedImage, image.convertToFormat(QImage::Format_ARGB32_Premultiplied)}};
    // Optional fields are copied only if the upload has them, so an absent one leaves no empty
    // entry. The page title serves both as page name and as capture title.
    if (upload.contains(QStringLiteral("pageTitle"))) {
        info.insert(kWebPageName, upload.value(QStringLiteral("pageTitle")));
        info.insert(kCaptureTitle, upload.value(QStringLiteral("pageTitle")));
    }
    if (upload.contains(QStringLiteral("imageUrl")))
        info.insert(kCaptureURL, upload.value(QStringLiteral("imageUrl")));
    if (upload.contains(QStringLiteral("metaDesc")))
        info.insert(kCaptureDescription, upload.value(QStringLiteral("metaDesc")));
    QString name = upload.value(QStringLiteral("filename")).toString();
    // Only the last extension goes: "a.b.png" becomes "a.b". A dot in first place is kept, so
    // ".png" does not become an empty name.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    // Refused before the name becomes part of a path; a slash, for one, would separate folders.
    for (const QChar refused : {QChar(u'\n'), QChar(u'\r'), QChar(u':'), QChar(u'/'), QChar(u'\0')})
        if (name.contains(refused)) {
            showWebExtensionAlert(
                platform::localized(QStringLiteral("INVALID_FILENAME_CHARACTERS_NAME")).arg(name),
                platform::localized(QStringLiteral("INVALID_FILENAME_CHARACTERS_TITLE")));
            return {400, "the name cannot be a document's name"};
        }
    const QString package = defaults().stringForKey(kPackageLocationKey) + u'/' + kLibraryImagesFolder +
                            u'/' + RKPackageFiles::safeFileName(name) + QStringLiteral(".ravik");
    // An upload without a name skips this check and passes no document name on.
    if (!name.isEmpty() && QFileInfo::exists(package)) {
        showWebExtensionAlert(QStringLiteral(" "),
                              platform::localized(QStringLiteral("DUPLICATE_NAME")).arg(name));
        return {409, "a document of that name is in the library"};
    }
    if (!name.isEmpty())
        info.insert(kWebDocumentName, name);
    RKEngine::sharedEngine()->createDocumentWithInfo({info}, kWebPageCreationType);
    qCInfo(lcAppController).noquote() << "a picture from the browser became a document:" << name;
    return {200, "OK"};
}

// Shows at most one alert at a time; a message that arrives while one is open is dropped.
void RKAppController::showWebExtensionAlert(const QString &message, const QString &informative)
{
    if (webExtensionRenameAlert)
        return;
    qCInfo(lcAppController).noquote() << "upload alert:" << informative;
    if (!mAppWindow || !mAppWindow->isVisible()) {
        // The duplicate-name case passes a single space as message, which trims to nothing, so the
        // informative text becomes the title too.
        platform::presentError(message.trimmed().isEmpty() ? informative : message, informative);
        return;
    }
    RKQuestion alert;
    alert.icon = RKQuestion::Icon::None;
    alert.title = message;
    alert.message = informative;
    alert.buttons = {{platform::localized(QStringLiteral("OK")), RKQuestion::Role::Accept}};
    alert.window = mAppWindow;
    // The stored alert marks one as open until the callback clears it.
    webExtensionRenameAlert = RKErrorPresenter::sharedPresenter()->ask(
        alert, [this](const RKAnswer &) { webExtensionRenameAlertDidClose(); });
}

void RKAppController::webExtensionRenameAlertDidClose()
{
    webExtensionRenameAlert = nullptr;
}

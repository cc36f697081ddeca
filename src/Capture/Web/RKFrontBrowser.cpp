#include "Capture/Web/RKFrontBrowser.h"

#include "Capture/CaptureLogging.h"
#include "Platform/WindowServer/BrowserWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace RKFrontBrowser {

namespace {

// Window classes of the browsers, as their packages and flatpaks set them.
const QStringList kFirefoxClasses{QStringLiteral("firefox"), QStringLiteral("firefox-esr"),
                                  QStringLiteral("org.mozilla.firefox")};
const QStringList kChromeClasses{QStringLiteral("chromium"), QStringLiteral("chromium-browser"),
                                 QStringLiteral("google-chrome"), QStringLiteral("org.chromium.chromium"),
                                 QStringLiteral("com.google.chrome")};
// The browser comes to the front and takes the keys when the window manager gets to it: the keys wait
// for that, a while at most, and the copy then arrives on the clipboard, or never. A busy computer takes
// its time for both; only a browser that never answers waits the whole of it.
constexpr int kActivateCheckMs = 50;
constexpr int kActivateLimitMs = 5000;
constexpr int kCopyWaitMs = 10000;
constexpr uint32_t kControl = 0xffe3, kEscape = 0xff1b;

QMimeData *copyOf(const QMimeData *data)
{
    auto *copy = new QMimeData;
    if (data)
        for (const QString &format : data->formats())
            copy->setData(format, data->data(format));
    return copy;
}

} // namespace

int getActiveBrowserId()
{
    const auto window = platform::BrowserWindows::frontmostWindowOfClasses(kFirefoxClasses + kChromeClasses);
    if (!window)
        return 0;
    return kFirefoxClasses.contains(window->ownerName, Qt::CaseInsensitive) ? 2 : 4;
}

QString acceptedAddress(int browserId, const QString &copied)
{
    const QString text = copied.trimmed();
    if (text.isEmpty() || text.contains(QLatin1Char('\n')))
        return {};
    for (const char *refused :
         {"bookmarks:", "topsites:", "about:", "chrome:", "chrome-extension:", "moz-extension:"})
        if (text.startsWith(QLatin1String(refused), Qt::CaseInsensitive))
            return {};
    // A field that shows a bare host (Chromium hides the scheme).
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return browserId == 0 ? QString() : QStringLiteral("http://%1").arg(text);
    return text;
}

void getURLFromBrowser(QObject *context, std::function<void(const QString &)> done)
{
    const auto window = platform::BrowserWindows::frontmostWindowOfClasses(kFirefoxClasses + kChromeClasses);
    if (!window)
        return done({});
    const int browserId = kFirefoxClasses.contains(window->ownerName, Qt::CaseInsensitive) ? 2 : 4;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // What the clipboard held goes back once the address is read, whatever came of it.
    auto saved = std::shared_ptr<QMimeData>(copyOf(clipboard->mimeData()));
    clipboard->clear();
    platform::BrowserWindows::activateWindow(window->windowNumber);
    QPointer<QObject> guard(context);
    auto finished = std::make_shared<bool>(false);
    auto finish = [guard, clipboard, saved, browserId, done, finished](const QString &copied) {
        if (*finished)
            return;
        *finished = true;
        platform::BrowserWindows::pressKeys({kEscape});
        clipboard->setMimeData(copyOf(saved.get()));
        const QString address = acceptedAddress(browserId, copied);
        if (address.isEmpty())
            qCInfo(lcCapture) << "the front browser gave no page address";
        if (guard)
            done(address);
    };
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(clipboard, &QClipboard::dataChanged, context, [clipboard, finish, connection] {
            const QString text = clipboard->text();
            if (text.isEmpty())
                return;
            QObject::disconnect(*connection);
            finish(text);
        });
    auto waiting = new QTimer(context);
    waiting->setInterval(kActivateCheckMs);
    auto waited = std::make_shared<int>(0);
    const platform::WindowID target = window->windowNumber;
    QObject::connect(waiting, &QTimer::timeout, context,
                     [waiting, waited, target, context, finish, connection] {
                         *waited += kActivateCheckMs;
                         if (!platform::BrowserWindows::holdsTheKeys(target) && *waited < kActivateLimitMs)
                             return;
                         waiting->deleteLater();
                         waiting->stop();
                         platform::BrowserWindows::pressKeys({kControl, 'l'});
                         platform::BrowserWindows::pressKeys({kControl, 'c'});
                         QTimer::singleShot(kCopyWaitMs, context, [finish, connection] {
                             QObject::disconnect(*connection);
                             finish({});
                         });
                     });
    waiting->start();
}

} // namespace RKFrontBrowser

/*
 * Shows a page and takes pictures and information out of it, mostly by running small scripts and
 * going on in their callbacks. A picture larger than the window is built from tiles: grabRegion()
 * measures the page, then grabNextTile(), waitForFrames(), pollFrames() and lookAtTile() scroll,
 * wait and paint in turn until the region is covered. A TileJob carries the state of one grab
 * through that loop. The mGrabbing flag lets one grab run at a time and silences geometry updates
 * meanwhile.
 */
#include "Capture/Web/RKCustomWebView.h"

#include "Capture/CaptureLogging.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <cmath>
#include <deque>
#include <unistd.h>

namespace {

// Connection failures that mean the page cannot be reached at all; the browser tells them as a missing
// connection.
bool isConnectionFailure(int code)
{
    switch (code) {
    case -21:  // the network changed
    case -102: // connection refused
    case -105: // name not resolved
    case -106: // internet disconnected
    case -109: // address unreachable
    case -118: // connection timed out
        return true;
    default:
        return false;
    }
}

// How long a scrolled page is given to show the scrolled part before it is looked at again.
constexpr int kSettleMs = 40;
// Caps both waits: pollFrames() gives up after about 100 x 20 ms = 2 s and lookAtTile() after
// about 100 x 40 ms = 4 s, plus the time the calls themselves take.
constexpr int kMaxSettleLooks = 100;

// readGeometry() depends on the seven values and their order. In standards mode the root element's
// client size is the viewport without scroll bars; in quirks mode the body's is, unless there is
// no body yet.
const char *const kGeometryScript =
    "(function(){var d=document.documentElement,b=document.body;"
    "var std=document.compatMode=='CSS1Compat'||!b;"
    "return [Math.max(d.scrollWidth,b?b.scrollWidth:0),Math.max(d.scrollHeight,b?b.scrollHeight:0),"
    "std?d.clientWidth:b.clientWidth,std?d.clientHeight:b.clientHeight,"
    "window.scrollX,window.scrollY,window.devicePixelRatio];})()";

const char *const kMetaScript = "(function(){var r=document.documentElement,out=[];"
                                "if(!r||r.tagName!='HTML'||!r.hasChildNodes())return out;"
                                "for(var n=r.firstChild;n;n=n.nextSibling){"
                                " if(n.nodeType==1&&n.tagName=='HEAD'&&n.hasChildNodes()){"
                                "  for(var m=n.firstChild;m;m=m.nextSibling)"
                                "   if(m.nodeType==1&&m.tagName=='META'&&m.hasAttribute('content'))"
                                "    out.push([m.getAttribute('name')||'',m.getAttribute('content')]);"
                                "  break;}}"
                                "return out;})()";

// The element under a view point: its rectangle in the document, its title and the alternative texts
// in it, depth first.
const char *const kElementScript =
    "(function(x,y){var e=document.elementFromPoint(x,y);if(!e)return null;"
    "var r=e.getBoundingClientRect(),alts=[];"
    "(function walk(n){if(typeof n.alt=='string'&&n.alt.length)alts.push(n.alt);"
    " for(var c=n.firstChild;c;c=c.nextSibling)walk(c);})(e);"
    "var t='';for(var a=e;a&&a.nodeType==1;a=a.parentNode)if(a.title){t=a.title;break;}"
    "return {x:r.left+window.scrollX,y:r.top+window.scrollY,w:r.width,h:r.height,title:t,alts:alts};"
    "})(%1,%2)";

QString webEngineFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/com.brightfold.Ravik/WebEngine");
}

} // namespace

// One grab of a document region: the tiles still to take, and what they make.
struct TileJob {
    QRect region;   // in document points
    QSize viewport; // the visible part, scroll bars left out
    QSize document;
    // Pixels per document point: the rectangles here are in points, the images in pixels.
    double pixelRatio = 1.0;
    QPoint originalScroll;
    QImage result;
    QPoint next;   // the next tile's corner in the document
    QPoint scroll; // where the page is scrolled for it
    QImage lastLook;
    int looks = 0;
    RKCustomWebView::ImageCallback done;
};

bool RKCustomWebView::pageEngineCanStart()
{
    // Chromium refuses to run as root with its sandbox on, so root passes only when the
    // environment turns the sandbox off. For the first variable, being set is enough; its value is
    // not read.
    if (::geteuid() != 0)
        return true;
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

QWebEngineProfile *RKCustomWebView::sharedProfile()
{
    // The application owns the profile, and the QPointer turns null when it is destroyed, so a
    // later call makes a new one. A QApplication must exist before the first call.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("Ravik"), qApp);
        const QString folder = webEngineFolder();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        profile->setPersistentStoragePath(folder + QStringLiteral("/Storage"));
        profile->setCachePath(folder + QStringLiteral("/Cache"));
    }
    return profile;
}

RKCustomWebView::RKCustomWebView(QWidget *parent) : QWebEngineView(parent)
{
    // The page is a child of the view and the profile a child of the application, because a page
    // has to be gone before its profile is deleted.
    setPage(new QWebEnginePage(sharedProfile(), this));
    connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            mLoading = true;
            mProgress = 0.0;
            if (mDelegate)
                mDelegate->frameLoaded();
            emit progressStarted();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            mLoading = false;
            qCWarning(lcCapture) << "the page did not load:" << info.errorCode() << info.errorString();
            postLoadError(isConnectionFailure(info.errorCode()) ? kNotConnectedToInternet : info.errorCode(),
                          isConnectionFailure(info.errorCode()) ? QStringLiteral("no Internet connection")
                                                                : info.errorString());
            emit progressFinished();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            mLoading = false;
            mProgress = 1.0;
            updateGeometry();
            emit progressFinished();
            break;
        }
    });
    connect(page(), &QWebEnginePage::loadProgress, this, [this](int percent) {
        mProgress = percent / 100.0;
        emit progressChanged(mProgress);
    });
    connect(page(), &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (mDelegate)
            mDelegate->redirectedToURL(url.toString());
    });
    connect(page(), &QWebEnginePage::scrollPositionChanged, this, [this] {
        // A grab scrolls the page for each tile; without this test those moves would be published
        // as if the user had scrolled.
        if (!mGrabbing)
            updateGeometry();
    });
    connect(page(), &QWebEnginePage::contentsSizeChanged, this, [this] {
        if (!mGrabbing)
            updateGeometry();
    });
}

RKCustomWebView::~RKCustomWebView() = default;

QUrl RKCustomWebView::URLWithUTF8String(const QString &address)
{
    // Characters a URL cannot hold are escaped; what is legal stays, "#" included.
    const QUrl url = QUrl(address, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return url;
}

void RKCustomWebView::loadWebPageWithDelgate(RKCustomWebViewDelegate *delegate, const QString &address)
{
    mDelegate = delegate;
    const QUrl url = URLWithUTF8String(address);
    if (url.isEmpty()) {
        // Told after the caller has finished its own set-up for the load.
        QTimer::singleShot(0, this, [this] { postLoadError(kCannotShowURLCode, kCannotShowURL); });
        return;
    }
    load(url);
}

void RKCustomWebView::postLoadError(int code, const QString &description)
{
    emit loadError(code, description);
    platform::NotificationCenter::defaultCenter().post(
        WebViewLoadErrorNotification, this,
        {{kErrorInfoKey,
          QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("description"), description}}}});
}

void RKCustomWebView::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    // The callback is dropped when the view has gone, so done may capture the view's this pointer
    // but must not be relied on to run. The application world hides these scripts' variables from
    // the page's own, yet keeps them from one call to the next, which the frame counter needs.
    QPointer<RKCustomWebView> self(this);
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [self, done = std::move(done)](const QVariant &result) {
                              if (self)
                                  done(result);
                          });
}

void RKCustomWebView::readGeometry(std::function<void(const Geometry &)> done)
{
    runScript(QString::fromLatin1(kGeometryScript), [done = std::move(done)](const QVariant &value) {
        const QVariantList v = value.toList();
        Geometry geometry;
        // With any other answer, such as from a failed script, done still runs with a default
        // Geometry, so callers test for empty sizes.
        if (v.size() == 7) {
            geometry.document = QSizeF(v[0].toDouble(), v[1].toDouble());
            geometry.visible = QRectF(v[4].toDouble(), v[5].toDouble(), v[2].toDouble(), v[3].toDouble());
            geometry.pixelRatio = v[6].toDouble() > 0 ? v[6].toDouble() : 1.0;
        }
        done(geometry);
    });
}

void RKCustomWebView::updateGeometry()
{
    readGeometry([this](const Geometry &geometry) {
        if (geometry.document.isEmpty())
            return;
        mDocumentSize = geometry.document;
        mVisibleRect = geometry.visible;
        emit documentGeometryChanged();
    });
}

void RKCustomWebView::getCapturedImage(ImageCallback done)
{
    readGeometry([this, done = std::move(done)](const Geometry &geometry) {
        grabRegion(QRect(QPoint(0, 0), geometry.document.toSize()), done);
    });
}

void RKCustomWebView::getCapturedImageInRect(const QRectF &region, ImageCallback done)
{
    // Whole points, rounded down, as the document's pixels lie.
    const QRect whole(int(std::floor(float(region.x()))), int(std::floor(float(region.y()))),
                      int(std::floor(float(region.width()))), int(std::floor(float(region.height()))));
    // The corner and the size are rounded apart: x 10.7 with width 99.9 becomes 10 and 99, which
    // covers columns 10 to 108.
    grabRegion(whole, std::move(done));
}

void RKCustomWebView::grabRegion(const QRect &region, ImageCallback done)
{
    // One grab at a time: each scrolls the page.
    if (mGrabbing) {
        QTimer::singleShot(kSettleMs, this, [this, region, done = std::move(done)]() mutable {
            grabRegion(region, std::move(done));
        });
        return;
    }
    // Set before the geometry is asked for, since another grab could be requested before the
    // answer comes.
    mGrabbing = true;
    readGeometry([this, region, done = std::move(done)](const Geometry &geometry) mutable {
        auto job = std::make_shared<TileJob>();
        job->done = std::move(done);
        job->pixelRatio = geometry.pixelRatio;
        job->document = geometry.document.toSize();
        job->viewport = geometry.visible.size().toSize();
        job->originalScroll = geometry.visible.topLeft().toPoint();
        // A 200 x 200 region at (900, 2900) in a 1000 x 3000 document keeps 100 x 100 points,
        // which at a ratio of 2 makes a 200 x 200 pixel image.
        const QRect clipped = region & QRect(QPoint(0, 0), job->document);
        const QSize pixels = (QSizeF(region.size()) * job->pixelRatio).toSize();
        if (clipped.isEmpty() || job->viewport.isEmpty()) {
            // Cleared before done runs, so that done can start the next grab at once. An empty
            // region gives a null image; a region outside the document, or a page without a
            // visible part, gives black in the size asked for.
            mGrabbing = false;
            QImage black(pixels.isEmpty() ? QSize(1, 1) : pixels, QImage::Format_ARGB32_Premultiplied);
            black.fill(Qt::black);
            job->done(region.isEmpty() ? QImage() : black);
            return;
        }
        job->region = clipped;
        job->result =
            QImage((QSizeF(clipped.size()) * job->pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        job->result.fill(Qt::white);
        job->next = clipped.topLeft();
        grabNextTile(job);
    });
}

void RKCustomWebView::grabNextTile(std::shared_ptr<TileJob> job)
{
    const auto finish = [this, job] {
        runScript(QStringLiteral("window.scrollTo({left:%1,top:%2,behavior:'instant'})")
                      .arg(job->originalScroll.x())
                      .arg(job->originalScroll.y()),
                  [](const QVariant &) {});
        mGrabbing = false;
        job->done(job->result);
    };
    if (job->next.y() > job->region.bottom())
        return finish();
    // The page cannot scroll past its end: with a document 2500 high and a view 1000 high, the
    // tile at y 2000 is taken with the page at 1500.
    job->scroll =
        QPoint(std::clamp(job->next.x(), 0, std::max(0, job->document.width() - job->viewport.width())),
               std::clamp(job->next.y(), 0, std::max(0, job->document.height() - job->viewport.height())));
    job->looks = 0;
    job->lastLook = QImage();
    runScript(
        QStringLiteral("window.scrollTo({left:%1,top:%2,behavior:'instant'});[window.scrollX,window.scrollY]")
            .arg(job->scroll.x())
            .arg(job->scroll.y()),
        [this, job](const QVariant &value) {
            const QVariantList at = value.toList();
            // The page may stop somewhere else than asked, so the position it reports is the one
            // the tile is cut by; without an answer the asked one stands.
            if (at.size() == 2)
                job->scroll = QPoint(qRound(at[0].toDouble()), qRound(at[1].toDouble()));
            waitForFrames(job);
        });
}

// A script's result cannot wait for an animation frame, so the page counts and pollFrames() asks.
// Setting the counter to 0 first keeps the 2 left by the previous tile from being taken for this
// one's.
void RKCustomWebView::waitForFrames(std::shared_ptr<TileJob> job)
{
    // Two frames drawn after the scroll: the page shows the scrolled part (or, just loaded, anything).
    runScript(QStringLiteral("window.__ravikFrames=0;requestAnimationFrame(function(){"
                             "requestAnimationFrame(function(){window.__ravikFrames=2;});});"),
              [this, job](const QVariant &) { pollFrames(job, 0); });
}

void RKCustomWebView::pollFrames(std::shared_ptr<TileJob> job, int polls)
{
    runScript(QStringLiteral("window.__ravikFrames"), [this, job, polls](const QVariant &frames) {
        // A page that is not visible may get no animation frames; the limit lets the grab go on
        // all the same.
        if (frames.toInt() >= 2 || polls >= kMaxSettleLooks)
            return lookAtTile(job);
        QTimer::singleShot(kSettleMs / 2, this, [this, job, polls] { pollFrames(job, polls + 1); });
    });
}

void RKCustomWebView::lookAtTile(std::shared_ptr<TileJob> job)
{
    QTimer::singleShot(kSettleMs, this, [this, job] {
        // The page shows the scrolled part once looks a moment apart agree.
        const QImage now = grab().toImage();
        ++job->looks;
        // The first look is compared with a null image and at least three are required, so a tile
        // is taken at the third look at the earliest, about 120 ms in, if it equals the second. A
        // page that keeps moving is taken as it stands at look 100.
        if ((now != job->lastLook || job->looks < 3) && job->looks < kMaxSettleLooks) {
            job->lastLook = now;
            return lookAtTile(job);
        }
        const double ratio = job->pixelRatio;
        // Takes what is wanted, inside the region and truly on view. For a region from y 0 and
        // 2500 high, a view 1000 high, the tile at y 2000 and the page at 1500, that is y 2000 to
        // 2499: it goes to y 2000 of the result and comes from 500 down the grab, before the ratio
        // is applied.
        const QRect tile = QRect(job->next, job->viewport) & job->region & QRect(job->scroll, job->viewport);
        QPainter painter(&job->result);
        painter.drawImage(QPointF(tile.topLeft() - job->region.topLeft()) * ratio, now,
                          QRectF(QPointF(tile.topLeft() - job->scroll) * ratio, QSizeF(tile.size()) * ratio));
        // The painter must let go of the image before finish() hands it to done.
        painter.end();
        // Along the row, then down to the next row.
        job->next.rx() += std::max(1, tile.width());
        // The step is at least 1, because an empty tile would otherwise leave next where it is and
        // the loop would not end. Here x has passed the region's last column, so the row is done
        // and x goes back to the left edge.
        if (job->next.x() > job->region.right())
            job->next = QPoint(job->region.left(), job->next.y() + std::max(1, tile.height()));
        grabNextTile(job);
    });
}

QString RKCustomWebView::removeHTMLTagsFromString(const QString &text)
{
    QString result = text;
    for (const char *markup :
         {"<i>", "</i>", "<b>", "</b>", "<a href", "</a><center>", "</center>", "<font>", "</font>"})
        result.remove(QString::fromLatin1(markup), Qt::CaseSensitive);
    return result;
}

QVariantMap RKCustomWebView::metaDataFromMetaElements(const QList<QPair<QString, QString>> &metas)
{
    QVariantMap info;
    // Until both entries are found, a later meta element replaces an earlier one of the same name;
    // after that the rest are ignored. The keywords "a, b" give the tags "a" and "b". Empty
    // keywords are passed over, but an empty description is stored.
    for (const auto &[name, content] : metas) {
        if (name.compare(QLatin1String("keywords"), Qt::CaseInsensitive) == 0 && !content.isEmpty()) {
            QStringList tags;
            for (const QString &part : content.split(QLatin1Char(',')))
                tags.append(part.trimmed());
            info.insert(QStringLiteral("CaptureTag"), tags);
        } else if (name.compare(QLatin1String("description"), Qt::CaseInsensitive) == 0) {
            info.insert(QStringLiteral("CaptureDescription"), removeHTMLTagsFromString(content));
        }
        if (info.contains(QStringLiteral("CaptureTag")) &&
            info.contains(QStringLiteral("CaptureDescription")))
            break;
    }
    return info;
}

void RKCustomWebView::getWebPageMetaData(InfoCallback done)
{
    runScript(QString::fromLatin1(kMetaScript), [this, done = std::move(done)](const QVariant &value) {
        QList<QPair<QString, QString>> metas;
        for (const QVariant &entry : value.toList()) {
            const QVariantList pair = entry.toList();
            if (pair.size() == 2)
                metas.append({pair[0].toString(), pair[1].toString()});
        }
        QVariantMap info = metaDataFromMetaElements(metas);
        if (!url().isEmpty())
            info.insert(QStringLiteral("CaptureURL"), url().toString());
        if (!title().isEmpty())
            info.insert(QStringLiteral("CaptureTitle"), title());
        done(info);
    });
}

void RKCustomWebView::getDOMinfoForElementAtPoint(const QPointF &point, InfoCallback done)
{
    // The script takes the point in view coordinates, so a document point must have the scroll
    // position taken off first.
    runScript(QString::fromLatin1(kElementScript).arg(point.x()).arg(point.y()), [this,
                                                                                  done = std::move(done)](
                                                                                     const QVariant &value) {
        const QVariantMap element = value.toMap();
        if (element.isEmpty())
            return done({});
        QVariantMap info;
        if (const QString title = element.value(QStringLiteral("title")).toString(); !title.isEmpty())
            info.insert(QStringLiteral("CaptureTitle"), title);
        if (const QStringList alts = element.value(QStringLiteral("alts")).toStringList(); !alts.isEmpty())
            info.insert(QStringLiteral("CaptureTag"), alts);
        // When the element supplies both, the page is not asked and the result has no CaptureURL.
        if (info.contains(QStringLiteral("CaptureTitle")) && info.contains(QStringLiteral("CaptureTag")))
            return done(info);
        getWebPageMetaData([info, done](const QVariantMap &meta) mutable {
            for (const char *key : {"CaptureTitle", "CaptureTag"})
                if (!info.contains(QString::fromLatin1(key)) && meta.contains(QString::fromLatin1(key)))
                    info.insert(QString::fromLatin1(key), meta.value(QString::fromLatin1(key)));
            if (meta.contains(QStringLiteral("CaptureURL")))
                info.insert(QStringLiteral("CaptureURL"), meta.value(QStringLiteral("CaptureURL")));
            done(info);
        });
    });
}

void RKCustomWebView::getBoundingBoxForElementAtPoint(const QPointF &point, RectCallback done)
{
    runScript(QString::fromLatin1(kElementScript).arg(point.x()).arg(point.y()),
              [done = std::move(done)](const QVariant &value) {
                  const QVariantMap element = value.toMap();
                  if (element.isEmpty())
                      return done({});
                  done(QRectF(element.value(QStringLiteral("x")).toDouble(),
                              element.value(QStringLiteral("y")).toDouble(),
                              element.value(QStringLiteral("w")).toDouble(),
                              element.value(QStringLiteral("h")).toDouble()));
              });
}

void RKCustomWebView::getWebArchiveData(DataCallback done)
{
    const QString folder = platform::privateTemporaryFolder(QStringLiteral("WebArchives"));
    // Here done runs before this function returns, unlike the later answers.
    if (folder.isEmpty() || url().isEmpty() || url().scheme() == QLatin1String("about"))
        return done({});
    const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                         QStringLiteral(".mhtml");
    QWebEngineProfile *profile = page()->profile();
    // The handler has to disconnect itself, but the connection exists only after connect()
    // returns; the shared pointer lets it read the value then.
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<RKCustomWebView> self(this);
    *connection = connect(
        profile, &QWebEngineProfile::downloadRequested, this,
        [self, path, connection, done](QWebEngineDownloadRequest *download) {
            // The profile is shared, so downloads of other views and other saves arrive here too;
            // the unique file name picks out this one.
            if (QDir(download->downloadDirectory()).filePath(download->downloadFileName()) != path)
                return;
            QObject::disconnect(*connection);
            // The download is the context, not the view, so the temporary file is removed even
            // when the view has gone; only done is left out then.
            QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, download,
                             [self, download, path, done] {
                                 if (!download->isFinished())
                                     return;
                                 QByteArray data;
                                 QFile file(path);
                                 if (download->state() == QWebEngineDownloadRequest::DownloadCompleted &&
                                     file.open(QIODevice::ReadOnly))
                                     data = file.readAll();
                                 file.close();
                                 QFile::remove(path);
                                 if (data.isEmpty())
                                     qCWarning(lcCapture) << "the page was not kept as a web archive";
                                 if (self)
                                     done(data);
                             });
        });
    // Comes after the connect, so that the request cannot be missed.
    page()->save(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
}

#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <functional>

class QWebEngineProfile;

inline const QString WebViewLoadErrorNotification = QStringLiteral("WebViewLoadErrorNotification");
inline const QString kErrorInfoKey = QStringLiteral("ErrorInfoKey");
inline const QString kCannotShowURL = QStringLiteral("Cannot show URL");
inline constexpr int kCannotShowURLCode = 100;
inline constexpr int kNotConnectedToInternet = -1009;

// What the page view tells its owner while it loads.
class RKCustomWebViewDelegate {
public:
    virtual ~RKCustomWebViewDelegate() = default;
    // A frame began to load.
    virtual void frameLoaded() {}
    // The main frame loads another address (typed, followed or redirected).
    virtual void redirectedToURL(const QString &) {}
};

// The page view of the in-app browser and of the captures of a page, with the page-reading operations
// the captures need. The page answers asynchronously: every reading takes a callback, which is not called
// once the view is gone; callers that ask again before an answer came keep to the newest themselves.
class RKCustomWebView : public QWebEngineView {
    Q_OBJECT

public:
    using ImageCallback = std::function<void(const QImage &)>;
    using InfoCallback = std::function<void(const QVariantMap &)>;
    using RectCallback = std::function<void(const QRectF &)>;
    using DataCallback = std::function<void(const QByteArray &)>;

    explicit RKCustomWebView(QWidget *parent = nullptr);
    ~RKCustomWebView() override;

    // Whether the page engine can start here: its sandbox refuses to run for root, and without the
    // sandbox switched off by the person the engine would end the whole program.
    static bool pageEngineCanStart();

    // The profile every page view shares: its cookies and cache persist in the program's data folder.
    static QWebEngineProfile *sharedProfile();

    void setDelegate(RKCustomWebViewDelegate *delegate) { mDelegate = delegate; }
    // Loads the address; an address that is no URL posts the load error "Cannot show URL" and loads
    // nothing.
    void loadWebPageWithDelgate(RKCustomWebViewDelegate *delegate, const QString &address);
    static QUrl URLWithUTF8String(const QString &address);

    bool isLoading() const { return mLoading; }
    double estimatedProgress() const { return mProgress; }

    // The whole document, grabbed in pieces of the visible part and joined; the page is scrolled back to
    // where it was afterwards.
    void getCapturedImage(ImageCallback done);
    // A region of the document (document coordinates, y down); a region partly outside is clipped to
    // the document, one wholly outside gives black of its own size.
    void getCapturedImageInRect(const QRectF &region, ImageCallback done);
    // The element under a point of the view: its title and alternative texts (with the page's
    // metadata where they are missing), or nothing when no element lies there.
    void getDOMinfoForElementAtPoint(const QPointF &point, InfoCallback done);
    // The element's rectangle in document coordinates; empty when no element lies there.
    void getBoundingBoxForElementAtPoint(const QPointF &point, RectCallback done);
    // "CaptureURL", "CaptureTitle", "CaptureTag" and "CaptureDescription" of the page.
    void getWebPageMetaData(InfoCallback done);
    // The page saved as a web archive (MHTML); empty when it could not be saved.
    void getWebArchiveData(DataCallback done);
    // The document's size and the visible part's place in it, as last read from the page.
    QRectF visibleDocumentRect() const { return mVisibleRect; }
    QSizeF documentSize() const { return mDocumentSize; }

    // The metadata of the page's head, from its meta elements in order (name, content): keywords
    // split and trimmed, a later list replacing an earlier, the description without its bold, italic and
    // link markup; the walk stops once both are found.
    static QVariantMap metaDataFromMetaElements(const QList<QPair<QString, QString>> &metas);
    static QString removeHTMLTagsFromString(const QString &text);

signals:
    void progressStarted();
    void progressChanged(double progress);
    void progressFinished();
    void loadError(int code, const QString &description);
    // The visible part or the document's size changed (scrolling, a resize, the page grew).
    void documentGeometryChanged();

private:
    struct Geometry {
        QSizeF document;
        QRectF visible;
        double pixelRatio = 1.0;
    };
    void runScript(const QString &script, std::function<void(const QVariant &)> done);
    void readGeometry(std::function<void(const Geometry &)> done);
    void updateGeometry();
    void grabRegion(const QRect &region, ImageCallback done);
    void grabNextTile(std::shared_ptr<struct TileJob> job);
    void lookAtTile(std::shared_ptr<struct TileJob> job);
    void waitForFrames(std::shared_ptr<struct TileJob> job);
    void pollFrames(std::shared_ptr<struct TileJob> job, int polls);
    void postLoadError(int code, const QString &description);

    RKCustomWebViewDelegate *mDelegate = nullptr;
    bool mLoading = false;
    double mProgress = 0.0;
    QSizeF mDocumentSize;
    QRectF mVisibleRect;
    bool mGrabbing = false;
};

// Showing documents in the editor: load codes, the loading pictures, the property bar and the scroll
// position per document.
#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/QuartzUtilities.h"
#include "UI/Editor/RKEditorContentView.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/PolishedWindow.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {

// Puts a document, or a picture standing for its state, into the editor and takes it out again.
// loadDocument picks the path by its code; it and unload use loadImageViewWithImage, which shows
// or removes the picture and, for a named one, drops the current document. mIsLoaded records
// whether the property bar has been brought in, not whether a document is loaded. The centre of
// the visible part is kept with the active document as a ratio of the view's size, so it can be
// found again after the view has changed size.
constexpr int kBarSlideMilliseconds = 250;

} // namespace

// Created on the first call, so asking for it has a side effect. Methods that should touch only an
// existing view test mContentView directly instead.
RKEditorContentView *RKEditorViewController::contentView()
{
    if (!mContentView) {
        mContentView = new RKEditorContentView(this);
        // No document yet: the editor controls are off.
        if (!RKEngine::sharedEngine()->getActiveDocument() && mMainUIController) {
            mMainUIController->setControlState(false);
            mMainUIController->setEnabledPropertiesButton(false);
        }
    }
    return mContentView;
}

QWidget *RKEditorViewController::propertiesView()
{
    return contentView()->propertiesView();
}

// Code 0 shows the document, 1 the loading picture, 2 the corrupt-file picture, and 3 refits the
// canvas alone. Other codes get just the common steps before and after the switch.
void RKEditorViewController::loadDocument(const std::shared_ptr<RKDocument> &document, int code)
{
    mFirstLaunch = false;
    // Index 6 is the 100% step. A zoom chosen by the user carries over to the next document, so
    // its step and scale are kept.
    if (!mIsZoomedByUser) {
        mZoomButtonValues = 6;
        setImageScaleFactor(100.0);
    }
    if (mEditorView)
        mEditorView->resize(visibleSize().toSize());
    showStep(mZoomButtonValues);
    switch (code) {
    case 0: {
        loadImageViewWithImage(QString());
        // Cleared first because loadPropertyView returns early while it is set; this way the bar
        // slides in again for the new document.
        mIsLoaded = false;
        loadPropertyView();
        if (mMainUIController) {
            mMainUIController->setControlState(true);
            mMainUIController->validatePropertyBar();
        }
        // Without a document the size is empty, and magnifySize then leaves the scale alone.
        const QSizeF canvas = document ? document->getCanvasRect().size() : QSizeF();
        if (!mIsZoomedByUser)
            magnifySize(canvas, visibleSize());
        // The canvas must be set before changeFrameIfNeeded, which works out the frame from the
        // view's canvas and not from the document.
        if (mEditorView)
            mEditorView->setCanvas(QRectF(QPointF(), canvas));
        if (mIsZoomedByUser)
            changeFrameIfNeeded();
        mCurrentDocument = document;
        break;
    }
    case 1:
    case 2: {
        const QString name = code == 1 ? QStringLiteral("loading") : QStringLiteral("fileCorrupt");
        // Without its artwork nothing changes: the controls stay as they were.
        if (GetCGImageNamed(name).isNull())
            break;
        if (mMainUIController) {
            mMainUIController->setControlState(false);
            mMainUIController->setEnabledPropertiesButton(false);
        }
        loadImageViewWithImage(name);
        break;
    }
    case 3: {
        const QSizeF canvas = document ? document->getCanvasRect().size() : QSizeF();
        magnifySize(canvas, visibleSize());
        if (mEditorView)
            mEditorView->setCanvas(QRectF(QPointF(), canvas));
        break;
    }
    default:
        break;
    }
    if (mEditorView)
        mEditorView->update();
}

// An empty name just takes the picture away and leaves scale and document as they are. A named
// picture also returns the scale to 100% and empties the editor, so no earlier drawing remains
// with it.
void RKEditorViewController::loadImageViewWithImage(const QString &name)
{
    mLoadingImageName = name;
    if (name.isEmpty()) {
        if (mContentView)
            mContentView->showLoadingImage(QImage());
        return;
    }
    if (mEditorView) {
        const QSize visible = visibleSize().toSize();
        if (mEditorView->width() > visible.width() || mEditorView->height() > visible.height())
            mEditorView->resize(visible);
    }
    mZoomButtonValues = 6;
    setImageScaleFactor(100.0);
    clearEditorImage();
    if (mContentView)
        mContentView->showLoadingImage(GetCGImageNamed(name));
}

void RKEditorViewController::unload()
{
    // Selections in the document tray and in the library are added up. With a sum of 1 or more the
    // bar slides in again; with 0 it slides out and mIsLoaded is cleared to match.
    const int selected = mMainUIController ? mMainUIController->selectedDocumentListInTheDocumentTrayCount() +
                                                 mMainUIController->selectedDocumentListCount()
                                           : 0;
    loadImageViewWithImage(QString());
    clearEditorImage();
    if (selected > 0) {
        setProperyBarWithAnimDelay(kBarSlideMilliseconds / 1000.0);
        mIsLoaded = true;
    } else {
        hidePropertyBar();
        mIsLoaded = false;
    }
    if (mEditorView)
        mEditorView->update();
}

// The reference to the document is dropped even without an editor view; the image, size and window
// title follow only if there is one.
void RKEditorViewController::clearEditorImage()
{
    mCurrentDocument.reset();
    if (!mEditorView)
        return;
    mEditorView->setImage(QImage());
    mEditorView->resize(visibleSize().toSize());
    mEditorView->update();
    PolishedWindow::showDocumentTitle(mainWindow(), QString(), QString());
}

void RKEditorViewController::setProperyBarWithAnimDelay(double seconds)
{
    RKEditorContentView *content = contentView();
    // Jumping to the hidden place with duration 0 gives the slide its starting point even if the
    // bar is already showing. The second move takes the given time: 0.25 seconds become 250
    // milliseconds.
    content->movePropertyBar(content->propertyBarHiddenRect(), 0);
    content->movePropertyBar(content->propertyBarShownRect(), int(std::lround(seconds * 1000.0)));
}

// Repeated calls do not replay the slide while mIsLoaded is set. The flag is set even without a
// content view, in which case no bar moves.
void RKEditorViewController::loadPropertyView()
{
    if (mIsLoaded)
        return;
    if (mContentView)
        setProperyBarWithAnimDelay(kBarSlideMilliseconds / 1000.0);
    mIsLoaded = true;
}

void RKEditorViewController::hidePropertyBar()
{
    if (mContentView)
        mContentView->movePropertyBar(mContentView->propertyBarHiddenRect(), kBarSlideMilliseconds);
}

// The controller's window comes first; the editor view's own window serves when there is no
// controller or it has no window. The result is null when neither exists.
QWidget *RKEditorViewController::mainWindow() const
{
    if (QWidget *window = mMainUIController ? mMainUIController->applicationWindow() : nullptr)
        return window;
    return mEditorView ? mEditorView->window() : nullptr;
}

void RKEditorViewController::documentIsSaved(const RKDocument *document)
{
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    // Compares the objects themselves, so saving a document other than the active one leaves the
    // title alone.
    if (!document || active.get() != document)
        return;
    const int layout = mMainUIController ? mMainUIController->currentWindowLayout() : 0;
    if (layout == kCameraLayout || layout == kBrowserLayout)
        return;
    PolishedWindow::showDocumentTitle(mainWindow(), document->documentName(), document->documentPath());
}

void RKEditorViewController::updateScrollPointRatioOfActiveDocument()
{
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    QScrollArea *area = scrollArea();
    // A width or height of 0 has to stop here, because both are divisors below.
    if (!document || !document->isLoaded() || !area || !mEditorView || mEditorView->width() == 0 ||
        mEditorView->height() == 0)
        return;
    // The centre of the visible part, y up like the view.
    const QPointF centre(area->horizontalScrollBar()->value() + area->viewport()->width() / 2.0,
                         mEditorView->height() -
                             (area->verticalScrollBar()->value() + area->viewport()->height() / 2.0));
    // Example: a view of 1000 by 800, a viewport of 400 by 200 and bars at 100 and 50 give the
    // centre (300, 650) and the ratio (0.3, 0.8125).
    document->setScrollPointRatio(
        QPointF(centre.x() / mEditorView->width(), centre.y() / mEditorView->height()));
}

// Reverses updateScrollPointRatioOfActiveDocument: with a ratio of (0.3, 0.8125) in the same 1000
// by 800 view, the bars get 300 - 200 = 100 and 800 - 650 - 100 = 50. The view must already have
// its final size. Scroll bars clamp values outside their range, so a centre near an edge ends at
// that edge.
void RKEditorViewController::loadScrollPointFromActiveDocument()
{
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    QScrollArea *area = scrollArea();
    if (!document || !area || !mEditorView)
        return;
    const QPointF ratio = document->scrollPointRatio();
    const double x = ratio.x() * mEditorView->width() - area->viewport()->width() / 2.0;
    const double y =
        mEditorView->height() - ratio.y() * mEditorView->height() - area->viewport()->height() / 2.0;
    area->horizontalScrollBar()->setValue(int(std::lround(x)));
    area->verticalScrollBar()->setValue(int(std::lround(y)));
}

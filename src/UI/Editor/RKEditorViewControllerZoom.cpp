// The zoom steps, fitting and arbitrary percentages of the editor.
#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKSystem.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"

#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace {

// Sets the editor's scale, a percentage held in mImageScaleFactor, from fixed steps, a fit to the
// window or a free percentage. mZoomButtonValues holds the related index into zoomValues, or -1
// after a fit. The usual order is scale first, then the view's canvas, then changeFrameIfNeeded to
// size the view, and last the margin from setExtraOffset. Where the visible centre is to be kept,
// it is stored and the document's zoom lock set before these steps, and the centre is restored
// after them.
RKEngine *engine()
{
    return RKEngine::sharedEngine();
}

QString percentageTitle(double percentage)
{
    return QString::asprintf("%.1f%%", percentage);
}

// The index of 100.0 in zoomValues. loadDocument and loadImageViewWithImage write the same 6
// directly, so a step inserted before it means changing those too.
constexpr int kActualSizeStep = 6;

} // namespace

// The values must stay ascending, because both index searches below rely on it. Indexes are also
// handed to the main controller as menu positions and tags.
const std::array<float, 13> &RKEditorViewController::zoomValues()
{
    static const std::array<float, 13> steps{12.5f,  16.7f,  25.0f,  33.3f,  50.0f,  66.7f, 100.0f,
                                             200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 800.0f};
    return steps;
}

// Stores nothing, it only returns the index of the largest step not above the percentage: 120
// gives 6, the 100% step. Below 12.5 the result is -1, which zoomIn raises to 0, the smallest
// step.
int RKEditorViewController::setZoomButtonValueLessThanValue(double percentage)
{
    int found = -1;
    for (int i = 0; i < int(zoomValues().size()); ++i) {
        if (double(zoomValues()[size_t(i)]) <= percentage)
            found = i;
    }
    return found;
}

// The counterpart for zooming out: the first step not below the percentage, so 120 gives 7 and
// zoomOut then goes down to 6, the 100% step. Above 800 the last index, 12, is returned.
int RKEditorViewController::setZoomButtonValueMoreThanValue(double percentage)
{
    for (int i = 0; i < int(zoomValues().size()); ++i) {
        if (double(zoomValues()[size_t(i)]) >= percentage)
            return i;
    }
    return int(zoomValues().size()) - 1;
}

// Requiring a canvas with positive sides also protects the fit calculation, which divides by them.
bool RKEditorViewController::documentReady() const
{
    const auto document = engine()->getActiveDocument();
    const QRectF canvas = engine()->getCanvasBounds();
    return document && document->isLoaded() && canvas.width() > 0 && canvas.height() > 0;
}

QScrollArea *RKEditorViewController::scrollArea() const
{
    // A scroll area puts its widget inside its viewport, so the area is two levels up from the
    // editor view. In another arrangement the result is null and callers use the view's own size.
    QWidget *parent = mEditorView ? mEditorView->parentWidget() : nullptr;
    return parent ? qobject_cast<QScrollArea *>(parent->parentWidget()) : nullptr;
}

QSizeF RKEditorViewController::visibleSize() const
{
    // What a canvas that needs no scroll bars may fill.
    if (QScrollArea *area = scrollArea())
        return area->maximumViewportSize();
    return mEditorView ? QSizeF(mEditorView->size()) : QSizeF();
}

bool RKEditorViewController::isContentViewInRetina() const
{
    if (!mEditorView || RKSystem::OSVersion() <= kOSVersion10_6)
        return false;
    // Fractional ratios below 2 count as standard density: one view unit is one widget unit there.
    return mEditorView->devicePixelRatioF() >= 2.0;
}

// Turns the percentage into view units per canvas pixel: 100% gives 1.0 at standard density and
// 0.5 at high density, each multiplied by the view's own scale.
double RKEditorViewController::viewScaleFactor() const
{
    const double density = isContentViewInRetina() ? 200.0 : 100.0;
    return mImageScaleFactor / density * (mEditorView ? mEditorView->scale() : 1.0);
}

// The title is made from mImageScaleFactor, so the new scale has to be set before this call. An
// index of -1 is ignored; showCustomZoom covers scales between the steps.
void RKEditorViewController::showStep(int index)
{
    if (mMainUIController && index >= 0 && index < int(zoomValues().size()))
        mMainUIController->addMenuItemWithTitle(percentageTitle(mImageScaleFactor), index, index);
}

// The entry goes in at the position of the next larger step, so 120% is placed at index 7, where
// 200% stands. Its tag is -1 because it is not a step.
void RKEditorViewController::showCustomZoom(double percentage)
{
    if (mMainUIController)
        mMainUIController->addMenuItemWithTitle(percentageTitle(percentage),
                                                setZoomButtonValueMoreThanValue(percentage), -1);
}

void RKEditorViewController::zoomIn()
{
    finishEditing();
    // After a fit the index is -1, so the step below the current scale is looked up first and the
    // increment lands on the next one above it.
    if (mZoomButtonValues == -1)
        mZoomButtonValues = setZoomButtonValueLessThanValue(mImageScaleFactor);
    ++mZoomButtonValues;
    const int last = int(zoomValues().size()) - 1;
    // Already at the largest step: the index is put back and the scale, the frame and the
    // document's flag stay untouched.
    if (mZoomButtonValues > last) {
        mZoomButtonValues = last;
        return;
    }
    setImageScaleFactor(double(zoomValues()[size_t(mZoomButtonValues)]));
    showStep(mZoomButtonValues);
    if (const auto document = engine()->getActiveDocument())
        document->setCustomZoomed(false);
    mIsZoomedByUser = true;
    changeFrameIfNeeded();
    setExtraOffset();
}

void RKEditorViewController::zoomOut()
{
    finishEditing();
    // Here the step above the current scale is looked up, so that the decrement lands below it.
    if (mZoomButtonValues == -1)
        mZoomButtonValues = setZoomButtonValueMoreThanValue(mImageScaleFactor);
    if (mZoomButtonValues <= 0) {
        mZoomButtonValues = 0;
        return;
    }
    --mZoomButtonValues;
    setImageScaleFactor(double(zoomValues()[size_t(mZoomButtonValues)]));
    if (const auto document = engine()->getActiveDocument())
        document->setCustomZoomed(false);
    mIsZoomedByUser = true;
    changeFrameIfNeeded();
    showStep(mZoomButtonValues);
}

void RKEditorViewController::zoomToActualSize()
{
    finishEditing();
    const auto document = engine()->getActiveDocument();
    const QSizeF canvas = engine()->getCanvasBounds().size();
    // An empty canvas ends the command before the index, the menu or the document's flag changes.
    if (!document || canvas.isEmpty())
        return;
    if (document->isLoaded()) {
        if (mImageScaleFactor == 100.0)
            return;
        mZoomButtonValues = kActualSizeStep;
        setImageScaleFactor(100.0);
        // The bare canvas replaces one that setExtraOffset may have enlarged, and it has to be in
        // place before the frame is computed.
        if (mEditorView)
            mEditorView->setCanvas(QRectF(QPointF(), canvas));
        changeFrameIfNeeded();
    }
    showStep(kActualSizeStep);
    mIsZoomedByUser = true;
    document->setCustomZoomed(false);
}

// The canvas must not be empty, since its sides are divisors; callers check this first. Example: a
// canvas of 2000 by 1000 in a space of 1000 by 800 gives min(0.5, 0.8) = 0.5, so 50% at standard
// density and 100% at high density, with a view scale of 1.
double RKEditorViewController::fitPercentage(QSizeF canvas, QSizeF fit) const
{
    // A percentage counts device pixels: a high-density window fits twice the percentage.
    const double density = isContentViewInRetina() ? 200.0 : 100.0;
    const double scale = mEditorView ? mEditorView->scale() : 1.0;
    return density * std::min(fit.width() / canvas.width(), fit.height() / canvas.height()) * scale;
}

void RKEditorViewController::zoomToFit()
{
    finishEditing();
    // Lets loadDocument return to the default scale and fit the next document again.
    mIsZoomedByUser = false;
    isFrameChangedFlag = true;
    const QSizeF fit = visibleSize();
    if (mEditorView)
        mEditorView->resize(fit.toSize());
    const auto document = engine()->getActiveDocument();
    if (!document)
        return;
    document->setCustomZoomed(false);
    if (!documentReady())
        return;
    const QSizeF canvas = engine()->getCanvasBounds().size();
    // A canvas smaller than the space on both sides is enlarged: 400 by 300 in 1000 by 600 gives
    // min(2.5, 2) = 2, so 200% at standard density. Otherwise magnifySize decides whether to
    // shrink.
    if (fit.width() > canvas.width() && fit.height() > canvas.height()) {
        const double factor = std::min(fit.width() / canvas.width(), fit.height() / canvas.height()) *
                              (mEditorView ? mEditorView->scale() : 1.0);
        if (100.0 * factor > kMaximumZoomPercentage) {
            const int last = int(zoomValues().size()) - 1;
            // Above the maximum the largest step is taken instead. The index is not -1, so
            // setZoomRatio does not call back into this method.
            setZoomRatio(last);
            showStep(last);
            return;
        }
        setFittedScaleFactor(fitPercentage(canvas, fit));
    } else {
        magnifySize(canvas, fit);
    }
    if (mEditorView) {
        mEditorView->setCanvas(QRectF(QPointF(), canvas));
        mEditorView->update();
    }
}

// The index -1 marks a scale that belongs to no step, even if the percentage happens to equal one.
// zoomIn and zoomOut then start from the scale itself.
void RKEditorViewController::setFittedScaleFactor(double percentage)
{
    mZoomButtonValues = -1;
    setImageScaleFactor(percentage);
    showCustomZoom(percentage);
}

// Despite its name it acts when the canvas does not fit: 2000 by 1000 in 1000 by 800 goes to 50%
// at standard density, while 800 by 600 keeps its scale. At high density the canvas is halved
// first, since two of its pixels make one view unit.
void RKEditorViewController::magnifySize(QSizeF canvas, QSizeF fit)
{
    if (canvas.isEmpty())
        return;
    const QSizeF inUnits = isContentViewInRetina() ? canvas / 2.0 : canvas;
    if (inUnits.width() < fit.width() && inUnits.height() < fit.height())
        return;
    setFittedScaleFactor(fitPercentage(canvas, fit));
    if (mEditorView)
        mEditorView->update();
}

// A percentage equal to a step is handled as that step and returns early; anything else becomes a
// custom zoom, which the document remembers through setCustomZoomed.
void RKEditorViewController::changeZoomTo(double percentage)
{
    finishEditing();
    for (int i = 0; i < int(zoomValues().size()); ++i) {
        if (double(zoomValues()[size_t(i)]) == percentage) {
            // The pop-up selects the step's item and applies its tag; without one the step is taken here.
            if (!mMainUIController || !mMainUIController->changeZoom(QString::asprintf("%f", percentage)))
                setZoomRatio(i);
            return;
        }
    }
    const auto document = engine()->getActiveDocument();
    if (!document || percentage < kMinimumZoomPercentage)
        return;
    // The frame changes below must not overwrite the centre stored before them.
    const bool wasLocked = document->zoomLocked();
    if (!wasLocked) {
        updateScrollPointRatioOfActiveDocument();
        document->setZoomLocked(true);
    }
    setImageScaleFactor(percentage);
    if (mEditorView)
        mEditorView->setCanvas(QRectF(QPointF(), engine()->getCanvasBounds().size()));
    changeFrameIfNeeded();
    mZoomButtonValues = setZoomButtonValueMoreThanValue(percentage);
    showCustomZoom(percentage);
    if (mMainUIController)
        mMainUIController->setZoomToFitButtonState(false);
    mIsZoomedByUser = true;
    document->setCustomZoomed(true);
    // Still inside the lock, because the margin can resize the frame again and changeFrameIfNeeded
    // stores a centre each time it finishes.
    setExtraOffset();
    // A lock that was already set belongs to the caller and is left in place.
    if (!wasLocked)
        document->setZoomLocked(false);
    loadScrollPointFromActiveDocument();
    if (mEditorView)
        mEditorView->update();
}

// The index is cut to an integer. -1 asks for a fit, and other values are clamped, so 20 becomes
// 12.
void RKEditorViewController::setZoomRatio(double index)
{
    const auto document = engine()->getActiveDocument();
    if (documentReady()) {
        mZoomButtonValues = int(index);
        // Set before the branch on purpose of order: zoomToFit clears it again, while the step
        // branch needs it to stay set.
        mIsZoomedByUser = true;
        document->setCustomZoomed(false);
        if (mZoomButtonValues == -1) {
            zoomToFit();
        } else {
            mZoomButtonValues = std::clamp(mZoomButtonValues, 0, int(zoomValues().size()) - 1);
            const bool wasLocked = document->zoomLocked();
            if (!wasLocked) {
                updateScrollPointRatioOfActiveDocument();
                document->setZoomLocked(true);
            }
            setImageScaleFactor(double(zoomValues()[size_t(mZoomButtonValues)]));
            if (mEditorView)
                mEditorView->setCanvas(QRectF(QPointF(), engine()->getCanvasBounds().size()));
            changeFrameIfNeeded();
            // The margin first, so the centre comes back on the frame it is shown in.
            setExtraOffset();
            if (!wasLocked)
                document->setZoomLocked(false);
            loadScrollPointFromActiveDocument();
        }
    }
    if (document) {
        if (mEditorView)
            mEditorView->update();
        setExtraOffset();
    }
}

// Works from the document passed in, not the active one. The view takes the visible size first,
// then the scale is reduced if the canvas does not fit.
void RKEditorViewController::zoomViewForLoadedDocument(const std::shared_ptr<RKDocument> &document)
{
    if (!document || !document->isLoaded() || !mEditorView)
        return;
    mEditorView->resize(visibleSize().toSize());
    const QSizeF canvas = document->getCanvasRect().size();
    magnifySize(canvas, visibleSize());
    mEditorView->setCanvas(QRectF(QPointF(), canvas));
}

// Reads the scale and the view's canvas, so both must be current before the call. Example: a
// zoomed canvas of 1200.4 by 500 in a clip of 1000 by 700 gives a frame of 1201 by 700. Rounding
// up keeps the last partial pixel inside the frame.
void RKEditorViewController::changeFrameIfNeeded()
{
    if (!mEditorView)
        return;
    const QSizeF zoomed = mEditorView->canvas().size() * viewScaleFactor();
    const QSize frame = mEditorView->size();
    // Without a scroll area the frame is its own clip, so it can grow to the zoomed canvas but
    // does not shrink.
    const QSizeF clip = scrollArea() ? QSizeF(scrollArea()->viewport()->size()) : QSizeF(frame);
    isFrameChangedFlag = false;
    // Each dimension: the zoomed canvas when it is larger than the clip view, else the clip view.
    const auto target = [](double zoomedLength, double clipLength) -> std::optional<int> {
        if (zoomedLength > clipLength)
            return int(std::ceil(zoomedLength));
        if (clipLength > zoomedLength)
            return int(std::ceil(clipLength));
        return std::nullopt;
    };
    QSize size = frame;
    for (const bool horizontal : {true, false}) {
        const std::optional<int> wanted =
            horizontal ? target(zoomed.width(), clip.width()) : target(zoomed.height(), clip.height());
        const int current = horizontal ? frame.width() : frame.height();
        if (wanted && *wanted != current) {
            (horizontal ? size.rwidth() : size.rheight()) = *wanted;
            isFrameChangedFlag = true;
        } else {
            // Reached when a side keeps its length, so mIsZoomedByUser can be set here without a
            // zoom command; loadDocument then keeps the scale.
            mIsZoomedByUser = true;
        }
    }
    if (isFrameChangedFlag)
        mEditorView->resize(size);
    mEditorView->update();
    // Stores the centre for the new frame, which is why callers that want the old centre back
    // store it and set the lock beforehand.
    updateScrollPointRatioOfActiveDocument();
}

// Adds 10 canvas units to each side length, 800 by 600 becoming 810 by 610, so the picture's edges
// can be scrolled clear of the window's. It starts from the document's canvas, so repeated calls
// do not add up.
void RKEditorViewController::setExtraOffset()
{
    const auto document = engine()->getActiveDocument();
    if (!document || !mEditorView)
        return;
    const QSizeF canvas = document->getCanvasRect().size();
    if (canvas.isEmpty())
        return;
    // Beyond the fit the canvas gets room around it; the next image transform restores the canvas itself.
    if (mImageScaleFactor > fitPercentage(canvas, visibleSize())) {
        mEditorView->setCanvas(QRectF(0, 0, canvas.width() + 10, canvas.height() + 10));
        changeFrameIfNeeded();
    }
}

// An index of -1 leaves zooming in and out enabled, since a fitted scale may have steps on both
// sides.
bool RKEditorViewController::isZoomInEnabled() const
{
    if ((mMainUIController && mMainUIController->currentWindowLayout() == kLibraryOnlyLayout) ||
        !engine()->getActiveDocument())
        return false;
    return mZoomButtonValues != int(zoomValues().size()) - 1;
}

bool RKEditorViewController::isZoomOutEnabled() const
{
    if ((mMainUIController && mMainUIController->currentWindowLayout() == kLibraryOnlyLayout) ||
        !engine()->getActiveDocument())
        return false;
    return mZoomButtonValues != 0;
}

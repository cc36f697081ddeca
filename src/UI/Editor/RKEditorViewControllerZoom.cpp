// The zoom steps, fitting and arbitrary percentages of the editor.
#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"

#include <QScrollArea>
#include <algorithm>

const std::array<float, 13> &RKEditorViewController::zoomValues()
{
    static const std::array<float, 13> steps{12.5f,  16.7f,  25.0f,  33.3f,  50.0f,  66.7f, 100.0f,
                                             200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 800.0f};
    return steps;
}

int RKEditorViewController::setZoomButtonValueLessThanValue(double percentage)
{
    int found = -1;
    for (int i = 0; i < int(zoomValues().size()); ++i) {
        if (double(zoomValues()[size_t(i)]) <= percentage)
            found = i;
    }
    return found;
}

int RKEditorViewController::setZoomButtonValueMoreThanValue(double percentage)
{
    for (int i = 0; i < int(zoomValues().size()); ++i) {
        if (double(zoomValues()[size_t(i)]) >= percentage)
            return i;
    }
    return int(zoomValues().size()) - 1;
}

bool RKEditorViewController::documentReady() const
{
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    const QRectF canvas = RKEngine::sharedEngine()->getCanvasBounds();
    return document && document->isLoaded() && canvas.width() > 0 && canvas.height() > 0;
}

QScrollArea *RKEditorViewController::scrollArea() const
{
    QWidget *parent = mEditorView ? mEditorView->parentWidget() : nullptr;
    return parent ? qobject_cast<QScrollArea *>(parent->parentWidget()) : nullptr;
}

QSizeF RKEditorViewController::visibleSize() const
{
    if (QScrollArea *area = scrollArea())
        return area->viewport()->size();
    return mEditorView ? QSizeF(mEditorView->size()) : QSizeF();
}

void RKEditorViewController::zoomIn()
{
    finishEditing();
    if (mZoomButtonValues == -1)
        mZoomButtonValues = setZoomButtonValueLessThanValue(mImageScaleFactor);
    ++mZoomButtonValues;
    const int last = int(zoomValues().size()) - 1;
    if (mZoomButtonValues > last) {
        mZoomButtonValues = last;
        return;
    }
    mIsZoomedByUser = true;
    setImageScaleFactor(double(zoomValues()[size_t(mZoomButtonValues)]));
}

void RKEditorViewController::zoomOut()
{
    finishEditing();
    if (mZoomButtonValues == -1)
        mZoomButtonValues = setZoomButtonValueMoreThanValue(mImageScaleFactor);
    if (mZoomButtonValues <= 0) {
        mZoomButtonValues = 0;
        return;
    }
    --mZoomButtonValues;
    mIsZoomedByUser = true;
    setImageScaleFactor(double(zoomValues()[size_t(mZoomButtonValues)]));
}

void RKEditorViewController::zoomToActualSize()
{
    finishEditing();
    if (!documentReady())
        return;
    mZoomButtonValues = 6;
    mIsZoomedByUser = true;
    if (mImageScaleFactor != 100.0)
        setImageScaleFactor(100.0);
}

void RKEditorViewController::zoomToFit()
{
    finishEditing();
    mIsZoomedByUser = false;
    if (!documentReady())
        return;
    const QSizeF canvas = RKEngine::sharedEngine()->getCanvasBounds().size();
    const QSizeF fit = visibleSize();
    if (fit.width() > canvas.width() && fit.height() > canvas.height()) {
        const double factor = std::min(fit.width() / canvas.width(), fit.height() / canvas.height());
        if (100.0 * factor > kMaximumZoomPercentage) {
            setZoomRatio(double(zoomValues().size() - 1));
            mIsZoomedByUser = false;
            return;
        }
        mZoomButtonValues = -1;
        setImageScaleFactor(100.0 * factor);
        return;
    }
    magnifySize(canvas, fit);
}

void RKEditorViewController::magnifySize(QSizeF canvas, QSizeF fit)
{
    if (canvas.width() < fit.width() && canvas.height() < fit.height())
        return;
    const double factor = std::min(fit.width() / canvas.width(), fit.height() / canvas.height());
    mZoomButtonValues = -1;
    setImageScaleFactor(100.0 * factor);
}

void RKEditorViewController::changeZoomTo(double percentage)
{
    finishEditing();
    for (int i = 0; i < int(zoomValues().size()); ++i) {
        if (double(zoomValues()[size_t(i)]) == percentage) {
            setZoomRatio(i);
            return;
        }
    }
    if (percentage < kMinimumZoomPercentage || !RKEngine::sharedEngine()->getActiveDocument())
        return;
    mZoomButtonValues = setZoomButtonValueMoreThanValue(percentage);
    mIsZoomedByUser = true;
    setImageScaleFactor(percentage);
}

void RKEditorViewController::setZoomRatio(double index)
{
    if (!documentReady())
        return;
    mZoomButtonValues = int(index);
    mIsZoomedByUser = true;
    if (mZoomButtonValues == -1) {
        zoomToFit();
        return;
    }
    mZoomButtonValues = std::clamp(mZoomButtonValues, 0, int(zoomValues().size()) - 1);
    setImageScaleFactor(double(zoomValues()[size_t(mZoomButtonValues)]));
}

bool RKEditorViewController::isZoomInEnabled() const
{
    return documentReady() && mImageScaleFactor < kMaximumZoomPercentage;
}

bool RKEditorViewController::isZoomOutEnabled() const
{
    return documentReady() && mImageScaleFactor > kMinimumZoomPercentage;
}

// Showing documents in the editor: load codes, the loading pictures and the scroll position per document.
#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

void RKEditorViewController::loadDocument(const std::shared_ptr<RKDocument> &document, int code)
{
    mFirstLaunch = false;
    if (!mIsZoomedByUser) {
        mZoomButtonValues = 6;
        setImageScaleFactor(100.0);
    }
    switch (code) {
    case 0: {
        mLoadingImageName.clear();
        mIsLoaded = true;
        const QSizeF canvas = document ? document->getCanvasRect().size() : QSizeF();
        if (!mIsZoomedByUser && !canvas.isEmpty())
            magnifySize(canvas, visibleSize());
        mCurrentDocument = document;
        break;
    }
    case 1:
    case 2:
        // The canvas gives way to the picture at 100 %.
        mLoadingImageName = code == 1 ? QStringLiteral("loading") : QStringLiteral("fileCorrupt");
        mZoomButtonValues = 6;
        setImageScaleFactor(100.0);
        clearEditorImage();
        break;
    case 3: {
        const QSizeF canvas = document ? document->getCanvasRect().size() : QSizeF();
        if (!canvas.isEmpty())
            magnifySize(canvas, visibleSize());
        break;
    }
    default:
        break;
    }
    if (mEditorView)
        mEditorView->updateFrame();
}

void RKEditorViewController::unload()
{
    mLoadingImageName.clear();
    clearEditorImage();
    mIsLoaded = false;
}

void RKEditorViewController::clearEditorImage()
{
    mCurrentDocument.reset();
    if (mEditorView) {
        if (QWidget *window = mEditorView->window())
            window->setWindowTitle(QString());
        mEditorView->update();
    }
}

void RKEditorViewController::updateScrollPointRatioOfActiveDocument()
{
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    QScrollArea *area = scrollArea();
    if (!document || !document->isLoaded() || !area || !mEditorView || mEditorView->width() == 0 ||
        mEditorView->height() == 0)
        return;
    // The centre of the visible part, y up like the view.
    const QPointF centre(area->horizontalScrollBar()->value() + area->viewport()->width() / 2.0,
                         mEditorView->height() -
                             (area->verticalScrollBar()->value() + area->viewport()->height() / 2.0));
    document->setScrollPointRatio(
        QPointF(centre.x() / mEditorView->width(), centre.y() / mEditorView->height()));
}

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

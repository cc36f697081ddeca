#include "Application Controller/RKMainUIView.h"

#include "Platform/WindowServer/WindowReadyMark.h"
#include "UI/Editor/RKWindowLayouts.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Short enough that a person sees where the views went without waiting for them.
constexpr int kSlideDuration = 200;

} // namespace

RKMainUIView::RKMainUIView(QWidget *parent) : RKToolPalleteView(parent)
{
    setObjectName(QStringLiteral("mainUIView"));
}

void RKMainUIView::setViews(QWidget *palette, QWidget *editor, QWidget *tray)
{
    mPalette = palette;
    mEditor = editor;
    mTray = tray;
    // The editor comes first among the window's controls: a control that goes away (a panel's slider
    // rebuilt after an undo) hands the keys on to it, not to the tray's search field.
    for (QWidget *view : {editor, palette, tray})
        view->setParent(this);
    // Room for the editor over the strip and for the palette's grid and panel.
    setMinimumSize(palette->sizeHint().width() + 320,
                   std::max(kBrowserStripHeight + 240, palette->minimumSizeHint().height() + 28));
}

void RKMainUIView::setMainAreaView(QWidget *view)
{
    if (mMainArea && mMainArea != view)
        mMainArea->hide();
    mMainArea = view;
    if (view) {
        view->setParent(this);
        view->hide();
    }
}

RKMainUIView::Frames RKMainUIView::currentFrames() const
{
    Frames frames;
    if (!mPalette)
        return frames;
    frames.palette = mPalette->geometry();
    frames.editor = mEditor->geometry();
    frames.tray = mTray->geometry();
    frames.editorShown = !mEditor->isHidden();
    frames.trayShown = !mTray->isHidden();
    if (mMainArea) {
        frames.mainArea = mMainArea->geometry();
        frames.mainAreaShown = !mMainArea->isHidden();
    }
    return frames;
}

RKMainUIView::Frames RKMainUIView::framesFor(int layout, int side, QSize size, int paletteWidth,
                                             const Frames &current)
{
    const int W = size.width(), H = size.height(), TW = paletteWidth;
    // Any side but the left puts the palette on the right.
    const bool right = side != 0;
    Frames frames = current;
    frames.mainAreaShown = false;
    const QRect palette = right ? QRect(W - TW - 1, 2, TW, H - 28) : QRect(0, 2, TW, H - 28);
    const int libraryX = right ? 5 : TW;
    switch (layout) {
    case kEditorWithToolsAndLibraryLayout:
        frames.palette = palette;
        frames.editor = QRect(right ? -1 : TW - 6, 0, W - TW, H - kBrowserStripHeight + 1);
        frames.tray = QRect(libraryX, H - kBrowserStripHeight, W - 6 - TW, kBrowserStripHeight);
        frames.editorShown = frames.trayShown = true;
        break;
    case kEditorWithToolsLayout: {
        // The tray waits just below the bottom edge, as large as it was.
        QSize tray = current.tray.size();
        if (tray.isEmpty())
            tray = QSize(W - 6 - TW, kBrowserStripHeight);
        frames.palette = palette;
        frames.editor = QRect(right ? -1 : TW - 6, 0, W - TW, H - 22);
        frames.tray = QRect(QPoint(libraryX, H), tray);
        frames.editorShown = true;
        frames.trayShown = false;
        break;
    }
    case kLibraryOnlyLayout: {
        // The editor waits just above the top edge, as large as it was.
        QSize editor = current.editor.size();
        if (editor.isEmpty())
            editor = QSize(W - TW, H - kBrowserStripHeight + 1);
        frames.palette = palette;
        frames.editor = QRect(QPoint(right ? 1 : TW - 6, -editor.height()), editor);
        frames.tray = QRect(libraryX, 4, W - TW - 6, H - 4);
        frames.editorShown = false;
        frames.trayShown = true;
        break;
    }
    case kCameraLayout:
        // The palette and the camera view in the editor's and the tray's place.
        frames.palette = palette;
        frames.mainArea = QRect(libraryX, 2, W - TW - 6, H - 4);
        frames.mainAreaShown = true;
        frames.editorShown = frames.trayShown = false;
        break;
    default:
        // The editor alone and the in-app browser leave the views where they are.
        break;
    }
    return frames;
}

void RKMainUIView::arrange(int layout, int side, bool animated)
{
    if (!mPalette)
        return;
    mLayout = layout;
    mSide = side;
    if (mSlide) {
        mSlide->stop();
        delete mSlide;
    }
    const Frames frames = framesFor(layout, side, size(), mPalette->sizeHint().width(), currentFrames());
    // The views stack as they stand from the bottom edge up: the tray, the editor, then the palette.
    mEditor->raise();
    mPalette->raise();
    if (!animated || !isVisible()) {
        finishSlide(frames);
        return;
    }
    // The views coming into sight show at once and slide in; those going slide out and then hide.
    if (frames.editorShown)
        mEditor->show();
    if (frames.trayShown)
        mTray->show();
    auto *slide = new QParallelAnimationGroup(this);
    const auto move = [slide](QWidget *view, const QRect &to) {
        if (view->geometry() == to)
            return;
        auto *animation = new QPropertyAnimation(view, "geometry", slide);
        animation->setDuration(kSlideDuration);
        animation->setStartValue(view->geometry());
        animation->setEndValue(to);
        slide->addAnimation(animation);
    };
    move(mPalette, frames.palette);
    move(mEditor, frames.editor);
    move(mTray, frames.tray);
    if (slide->animationCount() == 0) {
        delete slide;
        finishSlide(frames);
        return;
    }
    mSlide = slide;
    // Clicks wait until the views stand where they are going.
    platform::setWindowArranging(window()->windowHandle(), true);
    connect(slide, &QAbstractAnimation::finished, this, [this, frames] {
        mSlide->deleteLater();
        mSlide = nullptr;
        finishSlide(frames);
    });
    slide->start();
}

void RKMainUIView::finishSlide(const Frames &frames)
{
    mPalette->setGeometry(frames.palette);
    mEditor->setGeometry(frames.editor);
    mTray->setGeometry(frames.tray);
    mEditor->setVisible(frames.editorShown);
    mTray->setVisible(frames.trayShown);
    if (mMainArea) {
        mMainArea->setGeometry(frames.mainArea);
        mMainArea->setVisible(frames.mainAreaShown);
        if (frames.mainAreaShown)
            mMainArea->raise();
    }
    platform::setWindowArranging(window()->windowHandle(), false);
    emit settled();
}

void RKMainUIView::resizeEvent(QResizeEvent *event)
{
    RKToolPalleteView::resizeEvent(event);
    // The views follow the new size at once, a slide under way ending where it was going.
    arrange(mLayout, mSide, false);
}

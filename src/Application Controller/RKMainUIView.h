#pragma once

#include "UI/RKToolPalleteView.h"

#include <QParallelAnimationGroup>
#include <QPointer>
#include <QRect>

// The window's main view: the tool palette, the editor's holder and the library tray (the browser strip
// with its search field), placed by the window's layout and the palette's side. Beside the editor the tray
// is a strip along the bottom; with the editor alone it waits below the bottom edge, and with the library
// alone it fills the view while the editor waits above the top edge. Out of sight a view is hidden once it
// has got there.
class RKMainUIView : public RKToolPalleteView {
    Q_OBJECT

public:
    // The tray's height beside the editor.
    static constexpr int kBrowserStripHeight = 186;

    struct Frames {
        QRect palette, editor, tray;
        bool editorShown = true, trayShown = true;
        // The camera view over the main area (layout 49).
        QRect mainArea;
        bool mainAreaShown = false;
    };
    // Where the three views stand for a layout, in this view's coordinates: the view's size, the palette's
    // width and the editor's and tray's sizes as they are (the views that slide away keep their size).
    // Layouts that rearrange nothing answer the current frames.
    static Frames framesFor(int layout, int side, QSize size, int paletteWidth, const Frames &current);

    explicit RKMainUIView(QWidget *parent = nullptr);

    void setViews(QWidget *palette, QWidget *editor, QWidget *tray);
    // The view that takes the editor's and the tray's place in the camera layout; null takes it away.
    void setMainAreaView(QWidget *view);
    // Moves the views to the layout's places, sliding them there when animated.
    void arrange(int layout, int side, bool animated);
    int arrangedLayout() const { return mLayout; }
    // No slide is running.
    bool isSettled() const { return !mSlide; }
    Frames currentFrames() const;

signals:
    // The views stand where the layout puts them.
    void settled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void finishSlide(const Frames &frames);

    QWidget *mPalette = nullptr;
    QWidget *mEditor = nullptr;
    QWidget *mTray = nullptr;
    QPointer<QWidget> mMainArea;
    int mLayout = 45;
    int mSide = 1;
    QPointer<QParallelAnimationGroup> mSlide;
};

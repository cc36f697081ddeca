#pragma once

#include "UI/RKRoundCorneredView.h"

#include <QImage>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class RKEditorView;
class RKEditorViewController;

// The rounded grey container of the editor (rounded bottom corners): the scroll area with the canvas, the
// picture shown while a document loads or cannot be read, and the property bar that slides in along the
// bottom edge.
class RKEditorContentView : public RKRoundCorneredView {
    Q_OBJECT

public:
    static constexpr int kPropertyBarHeight = 29;

    explicit RKEditorContentView(RKEditorViewController *controller, QWidget *parent = nullptr);

    QScrollArea *scrollView() const { return mScrollView; }
    RKEditorView *editorView() const { return mEditorView; }
    QWidget *propertyBar() const { return mPropertybar; }
    QWidget *propertiesView() const { return mPropertiesView; }
    QLabel *loadingImageView() const { return mLoadingImageView; }

    // The bar's place when shown (along the bottom edge) and when hidden (just below it).
    QRect propertyBarShownRect() const;
    QRect propertyBarHiddenRect() const;
    // Moves the bar, animated over the duration (none: at once).
    void movePropertyBar(const QRect &to, int milliseconds);
    bool isPropertyBarAnimating() const;

    // Shows the picture centred, at its own size, in place of the canvas; a null picture removes it.
    void showLoadingImage(const QImage &image);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QScrollArea *mScrollView = nullptr;
    RKEditorView *mEditorView = nullptr;
    QWidget *mPropertybar = nullptr;
    QWidget *mPropertiesView = nullptr;
    QLabel *mLoadingImageView = nullptr;
    QPropertyAnimation *mBarAnimation = nullptr;
    bool mBarShown = false;
};

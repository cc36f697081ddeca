#pragma once

#include <QImage>
#include <QPushButton>

class RKSimpleHoverButton;

// Told when the pointer comes over a hover button and when it leaves.
class RKSimpleHoverButtonDelegate {
public:
    virtual ~RKSimpleHoverButtonDelegate() = default;
    virtual void hoverDidBegin(RKSimpleHoverButton *button) = 0;
    virtual void hoverDidEnd(RKSimpleHoverButton *button) = 0;
};

// A button that shows its hover image while the pointer is over it, in the active window only. The image
// it was made with is its default image; owners set the hover image and then call resetImage.
class RKSimpleHoverButton : public QPushButton {
    Q_OBJECT

public:
    explicit RKSimpleHoverButton(const QImage &image = {}, QWidget *parent = nullptr);

    void resetImage();
    const QImage &hoverImage() const { return mHoverImage; }
    void setHoverImage(const QImage &image) { mHoverImage = image; }
    RKSimpleHoverButtonDelegate *hoverDelegate() const { return mHoverDelegate; }
    void setHoverDelegate(RKSimpleHoverButtonDelegate *delegate) { mHoverDelegate = delegate; }
    // The image shown now.
    const QImage &image() const { return mImage; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void initializeHoverButton();
    void showImage(const QImage &image);

    QImage mDefaultImage;
    QImage mHoverImage;
    QImage mImage;
    bool mouseEntered = false;
    RKSimpleHoverButtonDelegate *mHoverDelegate = nullptr;
};

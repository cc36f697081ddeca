#pragma once

#include <QPushButton>
#include <cstdint>

class RKHoverButtonProtocol;

// A button whose normal and hover images come from a data source and which takes the size of the image
// it shows: type 1 keeps its right edge, type 2 its origin, type 0 changes nothing. Disabled, it shows the
// normal image and follows no hovering.
class RKHoverButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int32_t kNoAnimation = 0;
    static constexpr int32_t kKeepRightEdge = 1;
    static constexpr int32_t kKeepOrigin = 2;

    explicit RKHoverButton(QWidget *parent = nullptr);

    void setDatasource(RKHoverButtonProtocol *datasource) { mDatasource = datasource; }
    void setAnimationType(int32_t type) { mAnimationType = type; }
    int32_t animationType() const { return mAnimationType; }
    bool isMouseEntered() const { return mIsMouseEntered; }

    // The hover image again while the pointer is inside (after the data source's page changed).
    void updateHoverImage();
    void updateHoverButtonImage();
    void resetToOriginalImageState();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void takeImage(const QImage &image);

    RKHoverButtonProtocol *mDatasource = nullptr;
    bool mIsMouseEntered = false;
    int32_t mAnimationType = kNoAnimation;
};

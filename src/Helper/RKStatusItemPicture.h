#pragma once

#include <QString>

#include <functional>
#include <memory>

class QTimer;

// The status item's picture: idle (0), recording (1), recording's glow (2) or paused (3), with the
// item's button on (its menu open) or off, on a dark or light bar. While blinking it swaps the recording
// picture and its glow twice a second; whoever shows the item is told of every change.
class RKStatusItemPicture {
public:
    struct Picture {
        QString image;
        QString alternateImage;
        bool isTemplate = false;
    };
    // The picture of a type on a dark or light bar, with the button of newer systems or the older custom
    // view; a template picture is drawn in the bar's own text colour.
    static Picture pictureForType(int type, bool buttonOn, bool darkMenuBar, bool buttonStyle);
    // The bar is dark when the desktop's palette draws light text on a dark window.
    static bool isDarkMenuBar();

    explicit RKStatusItemPicture(std::function<void()> changed);
    ~RKStatusItemPicture();
    RKStatusItemPicture(const RKStatusItemPicture &) = delete;
    RKStatusItemPicture &operator=(const RKStatusItemPicture &) = delete;

    void show(int type);
    int type() const { return mType; }
    // What the item shows now: the alternate picture while its button is on.
    QString shownImage() const;
    bool shownImageIsTemplate() const { return mPicture.isTemplate; }
    void setButtonOn(bool on) { mButtonOn = on; }
    bool isButtonOn() const { return mButtonOn; }

    void startBlinking();
    void stopBlinking();
    bool isBlinking() const;
    // The next blink phase.
    void blink();
    // Restarts the blinking with the picture of the current blink phase.
    void restartBlinking();
    // The next blink starts with the glow.
    void resetBlink() { mBlinkPhase = 0; }

private:
    std::function<void()> mChanged;
    int mType = 0;
    Picture mPicture;
    bool mButtonOn = false;
    int mBlinkPhase = 0;
    std::unique_ptr<QTimer> mBlinkTimer;
};

#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

// The look of one drawn pop-up button: a left cap, a stretched middle and a right cap in three states, and
// the title's colour. Each button has its own images; every new cell starts with the default artwork.
class RKPopUpButtonCell {
public:
    static constexpr int32_t kDisabledState = 0;
    static constexpr int32_t kNormalState = 1;
    static constexpr int32_t kClickedState = 2;

    static inline const QString popup_left_click = QStringLiteral("popup_left_click");
    static inline const QString popup_left_normal = QStringLiteral("popup_left_normal");
    static inline const QString popup_left_disable = QStringLiteral("popup_left_Disable");
    static inline const QString popup_right_click = QStringLiteral("popup_right_click");
    static inline const QString popup_right_normal = QStringLiteral("popup_right_normal");
    static inline const QString popup_right_disable = QStringLiteral("popup_right_disable");
    static inline const QString popup_middle_click = QStringLiteral("popup_middle_click");
    static inline const QString popup_middle_normal = QStringLiteral("popup_middle_normal");
    static inline const QString popup_middle_disable = QStringLiteral("popup_middle_disable");

    struct Images {
        QImage left, middle, right;
    };

    RKPopUpButtonCell();

    int32_t buttonState() const { return mButtonState; }
    void setButtonState(int32_t state) { mButtonState = state; }
    std::optional<QColor> textColor() const { return mTextColor; }
    void setTextColor(const QColor &color) { mTextColor = color; }

    void setClickedImage(const QImage &left, const QImage &middle, const QImage &right);
    void setNormalImage(const QImage &left, const QImage &middle, const QImage &right);
    void setDisabledImage(const QImage &left, const QImage &middle, const QImage &right);

    const Images &normalImages() const { return mNormal; }
    // The images of the state to draw now; a clicked look is drawn once, then the state is normal again.
    const Images &imagesForDrawing();

private:
    int32_t mButtonState = kNormalState;
    std::optional<QColor> mTextColor;
    Images mClicked, mNormal, mDisabled;
};

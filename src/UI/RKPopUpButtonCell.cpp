/*
 * Holds three image sets and a state that selects one of them for painting. The constructor loads
 * the named default images, and each setter replaces one whole set. No method here requests a
 * repaint, so that is left to the owner.
 */
#include "UI/RKPopUpButtonCell.h"

#include "Global Declarations/QuartzUtilities.h"

RKPopUpButtonCell::RKPopUpButtonCell()
    : mClicked{GetCGImageNamed(popup_left_click), GetCGImageNamed(popup_middle_click),
               GetCGImageNamed(popup_right_click)},
      mNormal{GetCGImageNamed(popup_left_normal), GetCGImageNamed(popup_middle_normal),
              GetCGImageNamed(popup_right_normal)},
      mDisabled{GetCGImageNamed(popup_left_disable), GetCGImageNamed(popup_middle_disable),
                GetCGImageNamed(popup_right_disable)}
{
}

void RKPopUpButtonCell::setClickedImage(const QImage &left, const QImage &middle, const QImage &right)
{
    mClicked = {left, middle, right};
}

void RKPopUpButtonCell::setNormalImage(const QImage &left, const QImage &middle, const QImage &right)
{
    mNormal = {left, middle, right};
}

void RKPopUpButtonCell::setDisabledImage(const QImage &left, const QImage &middle, const QImage &right)
{
    mDisabled = {left, middle, right};
}

const RKPopUpButtonCell::Images &RKPopUpButtonCell::imagesForDrawing()
{
    // With state 2 the first call returns the clicked set and leaves state 1, so the next returns
    // the normal set. The disabled state stays until it is set otherwise.
    if (mButtonState == kClickedState) {
        mButtonState = kNormalState;
        return mClicked;
    }
    return mButtonState == kDisabledState ? mDisabled : mNormal;
}

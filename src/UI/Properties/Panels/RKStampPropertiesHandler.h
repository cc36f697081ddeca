#pragma once

#include "UI/Properties/Panels/RKPanel.h"

#include <QPointer>

class QLabel;

// The stamp tool's panel: which stamp, with a picture of it, and its colour, bound both ways to a selected
// stamp. A selected stamp keeps its stamp: the pop-up is disabled while it is shown.
class RKStampPropertiesHandler : public RKPanel {
public:
    RKStampPropertiesHandler();

    QWidget *propertiesView() override;
    void updateView() override;
    // The picture of the chosen stamp.
    QLabel *stampPreview() const { return mStampImageView; }

private:
    QPointer<QLabel> mStampImageView;
};

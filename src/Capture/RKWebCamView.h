#pragma once

#include "BFCaptureKitForMac/BFPreview.h"

#include <QPoint>

// Told where the pointer is over the live preview, in the preview's coordinates.
class RKWebCamViewDelegate {
public:
    virtual ~RKWebCamViewDelegate() = default;
    virtual void mouseEnteredCaptureView(QPoint point) = 0;
    virtual void mouseExitedCaptureView(QPoint point) = 0;
    virtual void mouseMouseInsideCaptureView(QPoint point) = 0;
};

// The camera window's live preview: it reports the pointer entering, moving over and leaving it.
class RKWebCamView : public BFPreview {
    Q_OBJECT
public:
    explicit RKWebCamView(QWidget *parent = nullptr);

    void setDelegate(RKWebCamViewDelegate *delegate) { mDelegate = delegate; }
    RKWebCamViewDelegate *delegate() const { return mDelegate; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    RKWebCamViewDelegate *mDelegate = nullptr;
};

#pragma once

#include "BFCaptureKitForMac/BFPreview.h"

// The camera window's live preview.
class RKWebCamView : public BFPreview {
    Q_OBJECT
public:
    explicit RKWebCamView(QWidget *parent = nullptr);
};

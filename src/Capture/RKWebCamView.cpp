#include "Capture/RKWebCamView.h"

RKWebCamView::RKWebCamView(QWidget *parent) : BFPreview(parent)
{
    setObjectName(QStringLiteral("CaptureView"));
}

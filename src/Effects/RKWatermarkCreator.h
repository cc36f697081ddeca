#pragma once

#include "Effects/RKEffectCreator.h"

// The watermark tool: it shows the watermark's panel and leaves the canvas alone; the panel's Flatten
// stamps the watermark into the picture.
class RKWatermarkCreator : public RKEffectCreator {
public:
    using RKEffectCreator::RKEffectCreator;

    QString className() const override { return QStringLiteral("RKWatermarkCreator"); }
    void executeActionWithInfo(const QVariantMap &) override {}
    void resignEventHandler() override {}

protected:
    QString defaultToolId() const override { return QStringLiteral("2007"); }
};

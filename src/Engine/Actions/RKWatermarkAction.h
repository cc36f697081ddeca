#pragma once

#include "Engine/Actions/RKBaseAction.h"

#include <QImage>

// What a watermark is, as its panel keeps it.
inline const QString kWatermarkTypeKey = QStringLiteral("kWatermarkTypeKey");
inline const QString kWatermarkTextKey = QStringLiteral("kWatermarkTextKey");
inline const QString kWatermarkImageKey = QStringLiteral("kWatermarkImageKey");
inline const QString kWatermarkOpacityKey = QStringLiteral("kWatermarkOpacityKey");
enum RKWatermarkType : int { kImageWatermark = 0, kTextWatermark = 1 };

// Stamps a watermark (a text, or a picture given under kWatermarkImageKey) at its opacity in percent into
// the picture of the active document, as one step to undo.
class RKWatermarkAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKWatermarkAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;

    // The picture with the watermark drawn over its middle; the picture itself when there is nothing to
    // stamp (no text, no image, no opacity).
    static QImage stamped(const QImage &picture, const QVariantMap &watermark);
};

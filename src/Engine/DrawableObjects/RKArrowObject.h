#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

#ifdef RAVIK_PREVIEW_BUILD

#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Graphics/BezierPath.h"

// An annotation of an early arrow class that only the preview generator makes: it reads nothing of its
// element and writes nothing back, and shows a 300 x 300 rectangle at (100, 100) drawn with the default
// style, shadow first.
class RKArrowObject : public RKCommonStyles {
public:
    RKArrowObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    platform::BezierPath bezierPath() const override { return mPath; }
    QRectF bounds() const override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;

    void serializeWithObject(RKXmlWriter &) const override {}
    void startParsing(platform::XmlParser &, platform::XmlParserDelegate *) override {}

private:
    platform::BezierPath mPath;
    RKStyle mStyle;
};

#endif

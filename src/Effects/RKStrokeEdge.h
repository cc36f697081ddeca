#pragma once

#include "Effects/RKEdge.h"

// The base of the edges that draw a frame round the picture: the outline's width, colour and switch, and
// the drawing of the frame into a picture grown by the shadow's offsets on the side the shadow falls.
class RKStrokeEdge : public RKEdge {
public:
    QString className() const override { return QStringLiteral("RKStrokeEdge"); }
    void setProperties(const QVariantMap &properties) override;
    void loadItemProperties(const QVariantMap &properties) override;

    bool outlineState() const { return mOutlineState; }
    void setOutlineState(bool state);
    double outlineWidth() const { return mOutlineWidth; }
    void setOutlineWidth(double width);
    std::optional<platform::Color> outlineColor() const { return mOutlineColor; }
    void setOutlineColor(std::optional<platform::Color> color);

    QStringList bindableKeyPaths() const override;
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;
    // Draws the framed picture (its extent in the context's coordinates); distances times scale.
    virtual void drawFramesForImage(const platform::CIImage &image, double scale,
                                    platform::GraphicsContext &context) const;

protected:
    std::optional<QVariant> edgeValue(const QString &key) const override;
    bool setEdgeValue(const QVariant &value, const QString &key) override;

private:
    double mOutlineWidth = 0;
    std::optional<platform::Color> mOutlineColor;
    bool mOutlineState = false;
};

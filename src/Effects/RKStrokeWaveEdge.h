#pragma once

#include "Effects/RKStrokeEdge.h"
#include "Platform/Graphics/BezierPath.h"

#include <QList>

// The base of the wavy frames: a one-period unit stroke, tiled along a reference edge, placed along each
// chosen side; the picture is clipped to the closed frame, its wavy sides may be outlined and the frame
// casts the shadow. Subclasses give the unit, the amplitude and wavelength for an intensity, the start of
// the reference edge and corner pieces.
class RKStrokeWaveEdge : public RKStrokeEdge {
public:
    QString className() const override { return QStringLiteral("RKStrokeWaveEdge"); }
    void setProperties(const QVariantMap &properties) override;
    void loadItemProperties(const QVariantMap &properties) override;

    double intensity() const { return mIntensity; }
    void setIntensity(double intensity);
    double amplitude() const { return mAmplitude; }
    double wavelength() const { return mWavelength; }

    QStringList bindableKeyPaths() const override;
    // What each wavy edge keeps for the edges panel: its intensity from 1 to 20, an outline it may draw
    // and a background.
    static QList<RKEffectItemValue> wavePanelValues();
    void drawFramesForImage(const platform::CIImage &image, double scale,
                            platform::GraphicsContext &context) const override;

    // A and W for an intensity (image size for the kinds that need it), times the drawing's scale.
    virtual void setIntensityForImageSize(double intensity, QSizeF size, double scale = 1.0) const;
    virtual platform::BezierPath createStrokePathWithAmplitude(double amplitude, double wavelength) const;
    virtual QPointF getStartLocationInBounds(const QRectF &bounds) const;
    virtual void getPrefixPathForEdgeSide(int32_t side, const QRectF &bounds,
                                          platform::BezierPath &path) const;
    virtual void getPostfixPathForEdgeSide(int32_t side, const QRectF &bounds,
                                           platform::BezierPath &path) const;

    // n periods along the length, stretched to span it exactly; empty when the length leaves no room.
    platform::BezierPath referenceEdgeAlongLength(double length, const QRectF &bounds) const;
    virtual platform::BezierPath getHorizontalRefEdgePathInBounds(const QRectF &bounds) const;
    virtual platform::BezierPath getVerticalRefEdgePathInBounds(const QRectF &bounds) const;
    // A chosen side: the reference placed along it; another side: its straight border segment.
    virtual platform::BezierPath getSidePath(int32_t side, const QRectF &bounds,
                                             const platform::BezierPath &reference) const;
    // The frame first, then the chosen sides' paths (top, bottom, left, right); empty when the picture is
    // too small for the waves.
    virtual QList<platform::BezierPath> getStrokePathForBounds(const QRectF &bounds) const;

protected:
    std::optional<QVariant> edgeValue(const QString &key) const override;
    bool setEdgeValue(const QVariant &value, const QString &key) override;
    double sideInset(int32_t side) const { return isSideSelected(side) ? mAmplitude : 0.0; }
    // A = 4 x intensity, and the wavelength in the proportion of the kind's reference wave.
    void setWaveForIntensity(double intensity, double scale, double refLength, double refAmplitude) const
    {
        mAmplitude = 4 * intensity * scale;
        mWavelength = refLength * mAmplitude / refAmplitude;
    }
    // The segment of an unchosen side, shortened by A where its neighbour is chosen.
    platform::BezierPath straightSide(int32_t side, const QRectF &bounds) const;
    // Places a reference: turned by angle about its box centre, then its box centre moved to centre (or,
    // without one, moved by offset).
    static platform::BezierPath placed(const platform::BezierPath &reference, double angle,
                                       std::optional<QPointF> centre, QPointF offset = {});

    // Derived at every drawing; a drawing is const, so they are kept aside of the edge's values.
    mutable double mAmplitude = 0;
    mutable double mWavelength = 0;

private:
    double mIntensity = 0;
};

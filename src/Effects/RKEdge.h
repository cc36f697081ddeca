#pragma once

#include "Effects/RKEffectsBase.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <functional>
#include <optional>

namespace platform {
class BezierPath;
class GraphicsContext;
} // namespace platform

inline const QString kEdgeStateKey = QStringLiteral("kEdgeStateKey");
inline const QString kEdgePositionKey = QStringLiteral("kEdgePositionKey");
inline const QString kEdgeIntensityKey = QStringLiteral("kEdgeIntensityKey");
inline const QString kOutlineWidthnKey = QStringLiteral("kOutlineWidthnKey");
inline const QString kOutlineColorKey = QStringLiteral("kOutlineColorKey");
inline const QString kDrawOutlineKey = QStringLiteral("kDrawOutlineKey");
inline const QString kEdgePropertyModification = QStringLiteral("EdgePropertyModification");
// The panel's values of an edge's background, which the stroke edges offer.
inline const QString kToggleBackgroundKey = QStringLiteral("kToggleBackgroundKey");
inline const QString kBackgroundColorKey = QStringLiteral("kBackgroundColorKey");

struct RKEffectItemValue;

// The sides an edge decorates, as bits; top is the side at the largest y.
enum RKEdgeSide : int32_t {
    kEdgeLeft = 1,
    kEdgeRight = 2,
    kEdgeTop = 4,
    kEdgeBottom = 8,
    kEdgeSideMask = 15,
};

// One item of the edge group: the sides it decorates and its drop shadow, each value undoable on the
// effect's own undo manager. The base leaves the picture as it is; the kinds of edge derive from it.
class RKEdge : public RKEffectsBase {
public:
    RKEdge() = default;

    QString className() const override { return QStringLiteral("RKEdge"); }
    // info: {item id: the item's property dictionary}, the dictionary missing when the panel has none.
    void initWithInfo(const QVariantMap &info) override;
    virtual void setProperties(const QVariantMap &properties);
    // The same values straight into the fields, without undo (stored documents).
    virtual void loadItemProperties(const QVariantMap &properties);

    int32_t edgeSide() const { return mEdgeSide; }
    void setEdgeSide(int32_t side);
    bool shadowCheck() const { return mShadowState; }
    void setShadowCheck(bool shadow);
    double horizontalOffset() const { return mHorizontalShadowOffset; }
    void setHorizontalOffset(double offset);
    double verticalOffset() const { return mVerticalShadowOffset; }
    void setVerticalOffset(double offset);
    double shadowOpacity() const { return mShadowOpacity; }
    void setShadowOpacity(double opacity);
    double shadowBlurRadius() const { return mShadowBlurRadius; }
    void setShadowBlurRadius(double radius);
    std::optional<platform::Color> shadowColor() const { return mShadowColor; }
    void setShadowColor(std::optional<platform::Color> color);

    // The base is always dirty and ignores the flag; the torn edge keeps a real one.
    virtual void setEdgeDirty(bool) {}
    virtual bool edgeDirty() const { return true; }
    bool isAnyEdgeSideSelected() const { return (mEdgeSide & kEdgeSideMask) != 0; }
    bool isSideSelected(int32_t side) const { return (mEdgeSide & side) != 0; }

    QStringList bindableKeyPaths() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    // What an edge keeps for the edges panel: its own values first, then its sides and its drop shadow,
    // then its own values after them; in the order the effect binds them.
    static QList<RKEffectItemValue> panelValues(const QList<RKEffectItemValue> &first,
                                                const QList<RKEffectItemValue> &then);
    // Black, as the panel's colours start.
    static QVariant black();

    // The values a panel or a stored dictionary gives: numbers, booleans, colours, colour strings.
    static std::optional<platform::Color> colorFromValue(const QVariant &value);

protected:
    // The drop shadow of the edge's frame at the scale the picture is drawn at.
    platform::Shadow frameShadow(double scale) const;
    // Only the frame's shadow (nothing with the shadow off): the frame filled where the fill itself is
    // clipped away.
    void drawShadowOfFrame(const platform::BezierPath &frame, double scale,
                           platform::GraphicsContext &context) const;
    // What draw paints over the image's extent, in a picture grown by the shadow's offsets on the side
    // the shadow falls, the image's content staying where it was; null when nothing can be drawn.
    platform::CIImage
    renderWithShadowRoom(const platform::CIImage &image, double scale,
                         const std::function<void(platform::GraphicsContext &)> &draw) const;
    // Registers the old value's return, stores the new one and tells the owner.
    template <class T, class Edge>
    void change(T &field, const T &value, void (Edge::*setter)(T), const QString &key)
    {
        const T old = field;
        registerUndo([this, setter, old] { (static_cast<Edge *>(this)->*setter)(old); });
        field = value;
        didChangeValueForKey(key);
        effectDidChange();
    }
    // Key-value access of each class's own keys; subclasses answer theirs and ask the base for the rest.
    virtual std::optional<QVariant> edgeValue(const QString &key) const;
    virtual bool setEdgeValue(const QVariant &value, const QString &key);

private:
    int32_t mEdgeSide = 0;
    bool mShadowState = false;
    double mHorizontalShadowOffset = 0;
    double mVerticalShadowOffset = 0;
    double mShadowBlurRadius = 0;
    double mShadowOpacity = 0;
    std::optional<platform::Color> mShadowColor;
};

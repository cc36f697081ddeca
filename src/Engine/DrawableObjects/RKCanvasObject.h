#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

class RKAnnotationsContainer;

inline const QString kBgColorKey = QStringLiteral("BgColor");
inline const QString kCanvasResizedNotificationKey = QStringLiteral("CanvasResizedNotificationKey");
inline const QString kCanvasDidResizeNotificationKey = QStringLiteral("CanvasDidResizeNotificationKey");

// The document rectangle held as the bottom-most annotation: it paints the background colour, can be
// resized with its knobs but neither dragged nor rotated, and announces its size changes.
class RKCanvasObject : public RKCommonStyles {
public:
    RKCanvasObject();
    RKCanvasObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    // A canvas of the rectangle (the documents pass the unit rectangle).
    static std::shared_ptr<RKCanvasObject> canvasWithRect(const QRectF &rect,
                                                          std::shared_ptr<RKBaseLayer> layer,
                                                          std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    void initializeShapeWithRect(const QRectF &rect);
    platform::BezierPath bezierPath() const override { return mShapePath; }
    bool setPath(const platform::BezierPath &path) override;

    std::optional<platform::Color> canvasColor() const { return mCanvasColor; }
    void setCanvasColor(std::optional<platform::Color> color);
    // The colour command of the annotation interface; undoing it hands the replaced colour to the
    // colour panel through the colour-panel hook.
    void changeColor(const platform::Color &color) override;
    // The shared colour panel's setter: told the colour the canvas had before a change that is being
    // undone or redone.
    static void setColorPanelHandler(std::function<void(const platform::Color &)> handler);

    QPointF getCanvasOrigin() const;
    QRectF getCanvasRect() const;
    // Moves and sizes without notifications and without redrawing the selection.
    void setCanvasRect(const QRectF &rect);
    void updateSize(QSizeF size) override;
    void moveToLocation(QPointF location) override;
    void setSize(QSizeF size) override;
    void moveBy(QPointF delta) override;
    bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                         int64_t anchorCode) override;

    QRectF bounds() const override;
    bool pointHitsPath(QPointF point) const override;
    int32_t hitTest(QPointF point) const override;
    QCursor cursorAtPoint(QPointF point) const override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    // Fills the rectangle with the transparency checkerboard of the "Checker" image.
    void drawCheckerBoardInRect(const QRectF &rect, platform::GraphicsContext &context);

    int32_t imageOrientation() const { return mOrientation; }
    void setImageOrientation(int32_t orientation) { mOrientation = orientation; }
    void setAnnotationProvider(std::shared_ptr<RKAnnotationsContainer> provider)
    {
        mAnnotationProvider = std::move(provider);
    }
    void unload() { mAnnotationProvider.reset(); }

    QStringList bindableKeyPaths() const override;

    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

protected:
    std::optional<QVariant> styleValue(const QString &key) const override;
    QString styleDefaultsKey(const QString &key) const override;
    bool setStyleValue(const QVariant &value, const QString &key) override;
    void addStyleValues(QVariantMap &style) const override;
    void restoreStyleValues(const QVariantMap &style) override;

private:
    static const RKPropertyTable<RKCanvasObject> &styleProperties();
    void refreshSelection() const;
    void postResized();

    platform::BezierPath mShapePath;
    std::optional<platform::Color> mCanvasColor;
    // The container holds the canvas, so the canvas only looks at it: an owning reference would be a cycle.
    std::weak_ptr<RKAnnotationsContainer> mAnnotationProvider;
    int32_t mOrientation = 1;
};

#pragma once

#include "Document/RKMarkupCapture.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"

// An annotation of a class this build cannot make (or that it could not read). It keeps its place in
// the document's order and its element exactly as read, so a save writes it back unchanged; it draws
// nothing, takes no space and cannot be selected.
class RKPreservedAnnotation : public RKDrawableObject {
public:
    explicit RKPreservedAnnotation(const QString &storedClassName);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;
    // The class name the file gives.
    QString storedClassName() const { return mStoredClassName; }
    // The whole "Annotation" element, as the file holds it.
    QString markup() const { return mMarkup; }
    void setMarkup(const QString &markup) { mMarkup = markup; }

    QRectF bounds() const override { return QRectF(0, 0, 0, 0); }
    void drawInRect(const QRectF &, platform::GraphicsContext &) override {}
    void drawSelectedState(platform::GraphicsContext &) override {}
    bool isSelectable() const override { return false; }
    int32_t hitTest(QPointF) const override { return 0; }
    void updateDirtyRect() override {}
    std::shared_ptr<RKDrawableObject> copy() const override { return nullptr; }

    void startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent) override;

private:
    QString mStoredClassName;
    QString mMarkup;
    RKMarkupCapture mCapture;
};

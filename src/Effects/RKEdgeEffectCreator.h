#pragma once

#include "Effects/RKEffectCreator.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QRectF>
#include <optional>

// The edge tool: one edge group per document, and a canvas grown to hold the active edge's shadow
// whenever the panel changes the edge, the shadow or its offsets. Leaving the tool gives the canvas back
// its picture's size, and its canvas steps go with it.
class RKEdgeEffectCreator : public RKEffectCreator {
public:
    explicit RKEdgeEffectCreator(RKObjectCreatorDataSource *dataSource);
    ~RKEdgeEffectCreator() override;

    QString className() const override { return QStringLiteral("RKEdgeEffectCreator"); }
    QString getProductClassName() const override { return QStringLiteral("RKEdgeGroup"); }
    void resignEventHandler() override;

    void propertyModified();
    // Undoable; the rectangle the canvas has already registers nothing.
    void updateActiveCanvasRect(const QRectF &rect);

protected:
    QString defaultToolId() const override { return QStringLiteral("2004"); }

private:
    // The picture the effects palette shows; none when the document has no flat picture.
    std::optional<QRectF> pictureExtent() const;
    void setCanvasRect(const QRectF &rect);

    platform::ObserverToken mPropertyObserver;
};

/*
 * Aligns the selected objects by moving each one by its own offset. The action picks a reference
 * rectangle, the canvas for types 6 and 7 and otherwise the union of the selected bounds, works
 * out all offsets and then moves the objects.
 */
#include "Engine/Actions/RKAlignmentAction.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKDragger.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"

#include <cmath>

// y points up, so the top edge is y + height. For type 0, a reference top of 100 and an object
// from 20 to 50 give 100 - 35 - 15 = 50, which puts its top at 100. An unknown type moves nothing.
QPointF RKAlignmentAction::offsetForType(int type, const QRectF &r, const QRectF &b)
{
    const double centreX = b.x() + b.width() / 2.0;
    const double centreY = b.y() + b.height() / 2.0;
    switch (type) {
    case 0:
        return {0, (r.y() + r.height()) - centreY - std::abs(b.height()) / 2.0};
    case 1:
        return {0, std::abs(b.height()) / 2.0 + r.y() - centreY};
    case 2:
        return {std::abs(b.width()) / 2.0 + r.x() - centreX, 0};
    case 3:
        return {(r.x() + r.width()) - centreX - std::abs(b.width()) / 2.0, 0};
    case 4:
    case 6:
        return {r.x() + r.width() / 2.0 - centreX, 0};
    case 5:
    case 7:
        return {0, r.y() + r.height() / 2.0 - centreY};
    default:
        return {0, 0};
    }
}

void RKAlignmentAction::executeActionWithInfo(const QVariantMap &info)
{
    RKEngine *source = engine();
    if (!source)
        return;
    const int type = info.value(kAlignActionType).toInt();
    const RKAnnotationList objects = source->getSelectedAnnotationsExcludeCanvasAndLockedObjects();
    QRectF reference;
    if (type == 6 || type == 7) {
        reference = source->getCanvasBounds();
    } else {
        // A lone object is its own reference here, so types 0 to 5 leave it in place.
        for (const auto &object : objects) {
            const QRectF bounds = object->transformedPath().bounds();
            reference = reference.isNull() ? bounds : reference.united(bounds);
        }
    }
    // Every offset is measured against the reference taken before anything moved.
    QList<QPointF> offsets;
    for (const auto &object : objects)
        offsets.append(offsetForType(type, reference, object->transformedPath().bounds()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Objects already in line are not moved at all.
        if (offsets.at(i) != QPointF(0, 0))
            RKDragger::moveObjects({objects.at(i)}, offsets.at(i));
    }
}

void ravikRegisterRKAlignmentAction()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKAlignmentAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKAlignmentAction>());
}

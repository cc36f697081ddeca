#pragma once

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKAnnotationsContainer.h"

#include <QFileInfo>
#include <QImage>

#include <memory>

namespace benchcapture {

// A large capture as the benchmarks measure it: the image document with the number of shape annotations
// (every kind, opaque, stroked, turned) over a canvas of the size, on the base picture when one is given
// (as a capture is), else on the bare canvas.
inline std::shared_ptr<RKImageDocument> imageDocument(const QString &package, int objects, QSize canvasSize,
                                                      const QImage &base = {})
{
    auto document = std::make_shared<RKImageDocument>();
    // The base picture is named after the document, as a capture's is.
    document->setDocumentPath(package);
    document->setDocumentName(QFileInfo(package).completeBaseName());
    if (!base.isNull()) {
        document->initializeDocumentMembersWithImage(base);
    } else {
        document->initMembers();
        auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
        canvas->setCanvasRect(QRectF(QPointF(0, 0), QSizeF(canvasSize)));
        canvas->setCanvasColor(platform::Color::colorWithDeviceRed(1, 1, 1, 1));
        document->annotationContainer()->addObject(canvas);
    }
    for (int i = 0; i < objects; ++i) {
        auto shape = RKShapeKinds::shapeOfType(i % 8 == 5 ? 0 : i % 8, nullptr, nullptr);
        shape->setProperties({{kShapeTypeKey, i % 8 == 5 ? 0 : i % 8},
                              {kFillStyleKey, 2},
                              {kStyleKey, 1},
                              {kSolidColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(
                                                   0.2, 0.4, (i % 10) / 10.0, 1))},
                              {kStrokeKey, 1},
                              {kStrokeColorKey, QVariant::fromValue(platform::Color::blackColor())},
                              {kStrokeWidthKey, 3.0}});
        shape->moveToLocation(
            QPointF((i * 97) % (canvasSize.width() - 120) + 60, (i * 53) % (canvasSize.height() - 80) + 40));
        shape->setSize(QSizeF(120, 80));
        shape->rotateByAngle(i % 90);
        document->annotationContainer()->addObject(shape);
    }
    document->setIsDocLoaded(true);
    return document;
}

} // namespace benchcapture

#pragma once

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace imagetest {

// A new, loaded, unsaved document of the picture, as a capture makes it.
inline std::shared_ptr<RKImageDocument> newDocument(const QString &package, const QImage &picture)
{
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentPath(package);
    document->setDocumentName(QFileInfo(package).completeBaseName());
    document->initializeDocumentMembersWithImage(picture);
    return document;
}

// The package read the way the library opens it: the summary, then the load, ended on the main thread.
inline std::shared_ptr<RKImageDocument> loaded(const QString &package)
{
    auto document = std::make_shared<RKImageDocument>();
    document->readSummary(package);
    bool failed = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentLoadError, document.get(), [&](const platform::Notification &) { failed = true; });
    document->beginLoad();
    testsupport::spinUntil([&] { return document->isLoaded() || failed; });
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    return document;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QImage filled(int width, int height, Qt::GlobalColor color)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(color);
    return picture;
}

// A filled shape of the type over the rectangle; polygons and freehand shapes get a triangle outline.
inline std::shared_ptr<RKShapeObject> filledShape(int32_t type, QRectF rect, const platform::Color &color,
                                                  int fillStyle = 2, int style = 1, int stroke = 0)
{
    auto shape = RKShapeKinds::shapeOfType(type, nullptr, nullptr);
    if (type == kShapePolygon || type == kShapeFreehand) {
        platform::BezierPath outline;
        outline.appendBezierPathWithPoints({{10, 10}, {60, 15}, {30, 70}});
        outline.closePath();
        shape->setAsCanonicalPath(outline);
    }
    shape->setProperties({{kShapeTypeKey, type},
                          {kFillStyleKey, fillStyle},
                          {kStyleKey, style},
                          {kSolidColorKey, QVariant::fromValue(color)},
                          {kStrokeKey, stroke}});
    shape->moveToLocation(rect.center());
    shape->setSize(rect.size());
    return shape;
}

} // namespace imagetest

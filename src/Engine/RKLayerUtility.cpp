#include "Engine/RKLayerUtility.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"

std::shared_ptr<RKCanvasObject> RKLayerUtility::getCanvasObjectToFitLayer()
{
    const auto document = RKEngine::sharedEngine()->activeImageDocument();
    if (!document || !document->getCanvasObject())
        return nullptr;
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    const QRectF rect = document->getCanvasRect();
    canvas->setSize(rect.size());
    canvas->moveToLocation(rect.center());
    return canvas;
}

std::shared_ptr<RKImageObject> RKLayerUtility::getImageObjectToFitLayer()
{
    const auto document = RKEngine::sharedEngine()->activeImageDocument();
    const QImage flat = document ? document->flatImage() : QImage();
    if (flat.isNull())
        return nullptr;
    const platform::CIImage picture =
        platform::CIImage::imageWithQImage(flat, document->flatImageExtent().topLeft().toPoint());
    const QRectF extent = picture.extent();
    auto image = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    image->setSize(extent.size());
    image->moveToLocation(extent.center());
    image->setImage(picture);
    return image;
}

// Turning the chosen areas and windows into pictures, and the area remembered between sessions.
#include "Capture/RKCaptureShapeCreator.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMultipleScreenCapture.h"
#include "Helper/RKSelectCaptureController.h"
#include "Helper/RKShapeInfoArchive.h"
#include "Helper/RKWindowShapeObjectCreator.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QPainter>
#include <QPainterPath>

// Works through the container in order and collects one result per capture shape. Other drawable
// objects are passed over. The settings and the grabber are fetched once, so all pictures of one
// capture are taken alike.
void RKSelectCaptureController::doActualCapture()
{
    const RKMultipleScreenCapture grabber(mMultipleScreenUtility.windowServer());
    const bool cursor =
        RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kCaptureMousePointer) != 0;
    QVariantList results;
    for (const auto &object : objectContainer()) {
        const auto shape = std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
        if (!shape)
            continue;
        // The window ID key in the object's info decides the path: with it the window is grabbed
        // by its number, without it the displays are grabbed and cut to the outline.
        const QVariantMap result = shape->getInfo().contains(kWindowIDKey)
                                       ? captureWindowObject(shape, cursor, grabber)
                                       : captureSelectedArea(shape, cursor, grabber);
        if (!result.isEmpty())
            results.append(result);
    }
    // The controller is called even when the list is empty, so it hears of the end of each
    // capture.
    mController->getCapturedImageList(results);
}

QVariantMap
RKSelectCaptureController::captureSelectedArea(const std::shared_ptr<RKCaptureShapeObject> &object,
                                               bool cursor, const RKMultipleScreenCapture &grabber) const
{
    // The outline in display space (y down), as the displays' pictures are.
    platform::BezierPath path = object->transformedPath();
    // Changes the path in place: from here on the outline, its bounds and the pointer test are all
    // in display space.
    path.transformUsingAffineTransform(RKMultipleScreenCaptureUtility::flipTransform());
    // Rounds outward so that no part of the outline is cut off. Bounds at 10.4, 20.6 of size 100.2
    // by 50 become 10, 20 with size 101 by 51.
    const QRect area = path.bounds().toAlignedRect();
    uint32_t displays[8] = {};
    uint32_t count = 0;
    mMultipleScreenUtility.getDisplayAtRect(area, displays, &count);
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenUtility.windowServer();
    // The displays are grabbed whole and cut to the outline: the pointer belongs in the picture only when
    // it points inside the outline.
    cursor = cursor && server && path.containsPoint(server->pointerLocation());
    double scale = 1.0;
    QImage picture;
    bool retinaDrawn = false;
    // Without a display under the area, or without a window server, the result is a transparent
    // picture at scale 1 and still goes into the list.
    if (count == 0 || !server) {
        picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    } else {
        scale = server->devicePixelRatio();
        // Sized in device pixels: an area of 101 by 51 at ratio 2 gives 202 by 102. The ratio set
        // on the picture next lets the painter go on working in display units.
        picture = QImage((QSizeF(area.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Puts the area's top left corner at the picture's origin. The clip and the display bounds
        // below can then stay in display coordinates; an area at 10, 20 shifts them by -10, -20.
        painter.translate(-area.topLeft());
        // Everything outside a non-rectangular outline stays transparent.
        painter.setClipPath(path.toQPainterPath());
        // Each display is drawn at its own bounds, so an area that spans two displays is pieced
        // together in one picture.
        for (uint32_t index = 0; index < count; ++index) {
            const platform::DisplayInfo display = server->display(displays[index]);
            retinaDrawn = retinaDrawn || server->devicePixelRatio() >= 2.0;
            painter.drawImage(display.bounds,
                              grabber.getNSImageForDisplay(display.displayID, display.bounds, cursor));
            // Displays in a mirror set show the same content, so one of them is enough.
            if (display.inMirrorSet)
                break;
        }
    }
    QVariantMap result;
    result.insert(kImageScale, float(scale));
    if (scale >= 2.0 && !retinaDrawn)
        result.insert(kScaleDownImage, true);
    result.insert(kCapturedImage, picture);
    return result;
}

QVariantMap
RKSelectCaptureController::captureWindowObject(const std::shared_ptr<RKCaptureShapeObject> &object,
                                               bool cursor, const RKMultipleScreenCapture &grabber) const
{
    const platform::BezierPath path = object->transformedPath();
    if (path.isEmpty())
        return {};
    const QVariantMap info = object->getInfo();
    const uint32_t windowID = info.value(kWindowIDKey).toUInt();
    const uint32_t listOption = info.value(kListOption).toUInt();
    uint32_t imageOption = info.value(kImageOption).toUInt();
    // The shadow setting overrides the image option that was stored with the window when it was
    // chosen.
    if (RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kCaptureShadow) != 0)
        imageOption = 1;
    double scale = 1.0;
    // The grabber reports the scale through the last argument; 1 stands if it writes nothing. The
    // outline is passed as it is, without the flip that captureSelectedArea makes.
    const platform::CIImage image = grabber.cgWindowCreateImageForWindowListOption(
        listOption, windowID, imageOption, path.bounds(), cursor, &scale);
    QVariantMap result;
    // Unlike an area's QImage, a window's picture travels as an RKCapturedBitmap under the same
    // key, so a reader of the results has to handle both types.
    result.insert(kCapturedImage,
                  QVariant::fromValue(RKCapturedBitmap{image.render(image.extent().toAlignedRect())}));
    result.insert(kImageScale, float(scale));
    result.insert(kCaptureTitle, info.value(kWindowTitle).toString());
    return result;
}

void RKSelectCaptureController::rememberSelection()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    if (RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kRememberLastSelection) == 0) {
        forgetSelection();
        return;
    }
    const RKAnnotationList objects = objectContainer();
    // Searches from the end for the last area. With area A, area B and then a window in the
    // container, the window is passed over and B is stored.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const auto shape = std::dynamic_pointer_cast<RKCaptureShapeObject>(*it);
        if (!shape || shape->isWindowObject())
            continue;
        QVariantMap properties;
        shape->fillBasicProperties(properties);
        defaults.setObject(encodedShapeInfo(properties), kPreviousSelectedShapeInfo);
        // The mode goes under a second key, which forgetSelection leaves in place.
        defaults.setObject(captureModeForShapeType(shape->shapeType()), kPreviousSelectedShape);
        return;
    }
    // Only windows, or nothing, were chosen: an area from an earlier session must not come back as
    // if it were the latest.
    forgetSelection();
}

void RKSelectCaptureController::forgetSelection()
{
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPreviousSelectedShapeInfo);
}

void RKSelectCaptureController::recallSelection()
{
    if (RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kRememberLastSelection) == 0)
        return;
    const std::optional<QVariantMap> info = decodedShapeInfo(platform::UserDefaults::standardUserDefaults()
                                                                 .objectForKey(kPreviousSelectedShapeInfo)
                                                                 .toByteArray());
    // The mode is derived from the decoded shape type, so a rectangle is not brought back into an
    // ellipse session.
    const int32_t mode = info ? captureModeForShapeType(int32_t(info->value(kShapeTypeKey).toInt())) : 0;
    if (!info || mode != mCaptureMode || !mCaptureShapeCreator) {
        // Data that does not decode, another shape, or a window session: the area is forgotten.
        forgetSelection();
        return;
    }
    const auto recalled =
        std::dynamic_pointer_cast<RKCaptureShapeObject>(mCaptureShapeCreator->getObjectWithInfo(*info));
    // An area that lies wholly outside the displays, for instance after a monitor was unplugged,
    // could not be seen or adjusted, so it is forgotten instead of added.
    if (recalled &&
        mMultipleScreenUtility.unionDisplayRect().intersects(recalled->transformedPath().bounds()))
        addObject(recalled);
    else
        forgetSelection();
}

/*
 * Turns mouse events into spray pictures and holds them back until the button is released. A press
 * and each step of a burst run the same sequence: createPendingObject builds a picture from the
 * tool's properties, sprayImageAtPoint places it, and addPendingObject moves it into
 * mSprayObjects. drawPendingObject paints that list, mouseUp empties it into the data source, and
 * cleanUpDanglingObject discards it. mouseDown has to come first, since it sets the rate and the
 * counter that mouseDragged compares.
 */
#include "Engine/DrawableObjects/RKSprayCreator.h"

#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <QRandomGenerator>
#include <cmath>
#include <numbers>

namespace {

// An entry's position in the table is its spray type. The picture table of RKSprayObject is
// indexed by the same number, so the two must be reordered or extended together.
struct SprayCursor {
    const char *image;
    QPoint hotSpot;
};
// By spray type. The coloured hearts show the hearts' cursor.
constexpr SprayCursor kCursors[] = {
    {"Spr1", {7, 32}},          {"Spr7", {9, 32}},        {"Spr5", {9, 22}},
    {"Spr2", {9, 32}},          {"Spr2", {9, 32}},        {"Spr4", {9, 32}},
    {"Spr3", {9, 32}},          {"Spr6", {9, 34}},        {"Spr9", {7, 35}},
    {"spr_butterfly", {9, 32}}, {"spr_candy", {9, 32}},   {"spr_cloud", {9, 32}},
    {"spr_confetti", {9, 32}},  {"spr_diamond", {9, 32}}, {"spr_footprint", {9, 32}},
    {"spr_leaf", {9, 32}},      {"spr_music", {9, 32}},   {"spr_paw", {9, 32}},
    {"spr_snow", {9, 32}},      {"spr_sparkle", {9, 32}}, {"spr_circle", {9, 32}},
};
// For a type outside the table. The first entry has the same image with its hot spot at x 7
// instead of 9, so the two are not interchangeable.
constexpr SprayCursor kOtherCursor{"Spr1", {9, 32}};

const SprayCursor &sprayCursor(int type)
{
    return type >= 0 && type < int(std::size(kCursors)) ? kCursors[type] : kOtherCursor;
}

} // namespace

RKSprayCreator::RKSprayCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKSprayCreator::~RKSprayCreator() = default;

QString RKSprayCreator::cursorImageNameForType(int type)
{
    return QString::fromLatin1(sprayCursor(type).image);
}

QPoint RKSprayCreator::cursorHotSpotForType(int type)
{
    return sprayCursor(type).hotSpot;
}

std::optional<QCursor> RKSprayCreator::cursor() const
{
    const int type = toolProperties().value(kSprayTypeKey).toInt();
    return RKCursorController::cursorWithImageNamed(cursorImageNameForType(type), cursorHotSpotForType(type),
                                                    Qt::CrossCursor);
}

double RKSprayCreator::random() const
{
    return mRandom ? mRandom() : QRandomGenerator::global()->generateDouble();
}

void RKSprayCreator::createPendingObject()
{
    const QVariantMap properties = toolProperties();
    auto spray = std::make_shared<RKSprayObject>(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    // The name is chosen anew for each picture, so one burst of a numbered type can mix the
    // pictures of its set.
    mSprayImageName = RKSprayObject::sprayImageNameForType(properties.value(kSprayTypeKey).toInt(), mRandom);
    spray->setProperties(properties);
    spray->setToolId(properties.value(kToolActionId).toString());
    spray->setCurrentUndoManager(getActiveUndoManager());
    mPendingSpray = spray;
}

void RKSprayCreator::addPendingObject()
{
    // A picture too small to see is no picture: one of a single pixel, or one with a side below a pixel.
    const QSizeF size = mPendingSpray ? mPendingSpray->imageRect().size() : QSizeF();
    // A refused picture marked its square dirty when it was placed, so the square is marked again
    // to be redrawn without it.
    if (mPendingSpray && size != QSizeF(1, 1) && size.width() >= 1 && size.height() >= 1)
        mSprayObjects.append(mPendingSpray);
    else if (mPendingSpray)
        mPendingSpray->updateDirtyRect();
    mPendingSpray.reset();
}

void RKSprayCreator::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    if (!RKEngine::sharedEngine()->hasActiveDocument())
        return;
    createPendingObject();
    mFlowTimer = 0;
    // The number of drag events per burst: a panel flow of 40 gives flowRate 10 and a burst at
    // every 16th event, 100 gives 25 and a burst at every event. It must be read before
    // addPendingObject releases the picture.
    mSprayFlowRate = int(std::trunc(26 - mPendingSpray->flowRate()));
    // A click always leaves one picture, centred on it.
    mPendingSpray->sprayImageAtPoint(mSprayImageName, mouseDownPoint(), mRandom);
    addPendingObject();
}

void RKSprayCreator::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    if (++mFlowTimer != mSprayFlowRate)
        return;
    if (!RKEngine::sharedEngine()->hasActiveDocument())
        return;
    // A burst is a short random walk: each picture lies within the spread of the one before.
    QPointF point = mouseDragPoint();
    // A draw of 0.6 gives 1 + floor(2.4) = 3 pictures.
    const int count = 1 + int(std::floor(4 * random()));
    for (int i = 0; i < count; ++i) {
        createPendingObject();
        mPendingSpray->sprayImageAtPoint(mSprayImageName, point, mRandom);
        // With a spread of 40, draws of 0.5 and 0 give distance 20 at angle 0, so (100, 100) moves
        // to (120, 100) for the next picture.
        const double distance = mPendingSpray->spreadRate() * random();
        const double angle = 2 * std::numbers::pi * random();
        point = QPointF(std::trunc(point.x() + distance * std::cos(angle)),
                        std::trunc(point.y() + distance * std::sin(angle)));
        addPendingObject();
    }
    mFlowTimer = 0;
}

void RKSprayCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    // The list is emptied before anything is added, so drawPendingObject no longer paints these
    // pictures once the document owns them. Without a data source they are dropped.
    const QList<std::shared_ptr<RKSprayObject>> sprayed = std::exchange(mSprayObjects, {});
    if (sprayed.isEmpty() || !dataSource())
        return;
    // All the pictures of one drag are one undo step.
    const std::shared_ptr<RKUndoManager> undo = RKEngine::sharedEngine()->getActiveUndoManager();
    if (undo)
        undo->beginUndoGrouping();
    for (const auto &spray : sprayed)
        dataSource()->addObject(spray);
    if (undo)
        undo->endUndoGrouping();
}

void RKSprayCreator::drawPendingObject(platform::GraphicsContext &context)
{
    // Later pictures cover earlier ones. The empty rectangle does no harm, because a spray picture
    // draws into its own square.
    for (const auto &spray : std::as_const(mSprayObjects))
        spray->drawInRect(QRectF(), context);
}

void RKSprayCreator::cleanUpDanglingObject()
{
    // A drag cut short by another tool leaves nothing behind.
    for (const auto &spray : std::exchange(mSprayObjects, {}))
        spray->updateDirtyRect();
    mPendingSpray.reset();
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKSprayCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKSprayCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKSprayCreator>());
}

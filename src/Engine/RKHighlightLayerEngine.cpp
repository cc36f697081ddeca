/*
 * Combines a layer's areas with style objects that are drawn through clips made from those areas.
 * Two flags steer the drawing: mHighlightStyleState chooses between the plain layer and the
 * highlight, and mShouldInvertHighlight chooses which way the clips work. In the automatic
 * configuration, drawing or adding the first area switches the highlight on, and removing the last
 * one switches it off. The overrides for input and objects call the base engine and add these
 * state changes around it.
 */
#include "Engine/RKHighlightLayerEngine.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/ILayerEngine.h"
#include "Engine/RKEvent.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/Tools/QuartzExtension.h"
#include "Platform/Graphics/GraphicsContext.h"

void RKHighlightLayerEngine::setHighlightStyleTools(const ToolTable &tools)
{
    for (auto it = tools.cbegin(); it != tools.cend(); ++it)
        mStyleobjectTools.insert(it.key(), it.value());
}

void RKHighlightLayerEngine::executeToolWithInfo(const QVariantMap &info)
{
    // Only the presence of the key counts, not its value: each style tool that can create objects
    // then makes one.
    if (!info.contains(kStyleObjectActionId)) {
        RKLayerEngine::executeToolWithInfo(info);
        return;
    }
    for (const auto &tool : std::as_const(mStyleobjectTools)) {
        // The cast gives null for an empty entry, a missing creator or one without this protocol,
        // and such entries are skipped.
        if (auto *creator = dynamic_cast<RKCreatorProtocol *>(tool ? tool->getCreator().get() : nullptr))
            creator->createObject();
    }
}

void RKHighlightLayerEngine::updateStyleObjects()
{
    for (const auto &object : std::as_const(mHighlightStyleobjects))
        object->updateDirtyRect();
}

void RKHighlightLayerEngine::setHighlightState(bool on)
{
    mHighlightStyleState = on;
    updateStyleObjects();
}

void RKHighlightLayerEngine::setShouldInvertHighlight(bool invert)
{
    // Set before the animation is restarted, since getAnimatingObjects chooses its list by this
    // flag.
    mShouldInvertHighlight = invert;
    startMarchingAntsOnSelectedObjects();
    updateStyleObjects();
}

void RKHighlightLayerEngine::addHighlightStyleObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!object)
        return;
    mHighlightStyleobjects.append(object);
    notifyDelegate(object, kLayerObjectAdded);
}

void RKHighlightLayerEngine::removeStylObject(const std::shared_ptr<RKDrawableObject> &object)
{
    // The delegate is told while the object is still in the list; adding notifies after the
    // append, so the object is present in both cases.
    notifyDelegate(object, kLayerObjectRemoved);
    mHighlightStyleobjects.removeAll(object);
}

RKAnnotationList RKHighlightLayerEngine::getAnimatingObjects() const
{
    // Inverted, the ants run along the outlines of what shows: the style objects.
    if (mShouldInvertHighlight && marchingAnts())
        return mHighlightStyleobjects;
    return RKLayerEngine::getAnimatingObjects();
}

bool RKHighlightLayerEngine::shouldStopMarchingAntAnimationOnObjectDrag() const
{
    return mShouldInvertHighlight ? false : RKLayerEngine::shouldStopMarchingAntAnimationOnObjectDrag();
}

void RKHighlightLayerEngine::cleanup()
{
    RKLayerEngine::cleanup();
    // Iterates over a copy, because removeStylObject changes the member list and would invalidate
    // the iterators.
    const RKAnnotationList styles = mHighlightStyleobjects;
    for (auto it = styles.crbegin(); it != styles.crend(); ++it)
        removeStylObject(*it);
    mHighlightStyleobjects.clear();
    // In other configurations the highlight state outlasts the clean-up; only the inversion is
    // reset for all of them.
    if (mHighlightConfig == kAutomaticHighlight)
        setHighlightState(false);
    setShouldInvertHighlight(false);
}

void RKHighlightLayerEngine::keyDown(const RKEvent &event)
{
    // Escape before the first area is kept takes the covering away again.
    if (event.keyCode() == kEscapeKeyCode && objectContainer().isEmpty())
        setHighlightState(false);
    RKLayerEngine::keyDown(event);
}

void RKHighlightLayerEngine::switchHighlightOnWhileDrawing()
{
    // Acts only for a first area still being drawn. Once the state is on, further moves and drags
    // do nothing here, so the style objects are not marked dirty again each time.
    if (objectContainer().isEmpty() && !mHighlightStyleState && topCreator() && pendingObject())
        setHighlightState(true);
}

void RKHighlightLayerEngine::mouseMoved(const RKEvent &event)
{
    RKLayerEngine::mouseMoved(event);
    if (mHighlightConfig == kAutomaticHighlight)
        switchHighlightOnWhileDrawing();
}

void RKHighlightLayerEngine::mouseDragged(const RKEvent &event)
{
    RKLayerEngine::mouseDragged(event);
    if (mHighlightConfig == kAutomaticHighlight)
        switchHighlightOnWhileDrawing();
}

void RKHighlightLayerEngine::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    RKLayerEngine::addObject(object);
    // Tested after the base call, so a size of 1 means the first area was just added. If the
    // highlight is switched off with two areas present, adding a third does not switch it back on.
    if (mHighlightConfig == kAutomaticHighlight && objectContainer().size() == 1 && !mHighlightStyleState)
        setHighlightState(true);
}

void RKHighlightLayerEngine::removeObject(const std::shared_ptr<RKDrawableObject> &object)
{
    RKLayerEngine::removeObject(object);
    // While areas remain, the highlight and its inversion stay as they are.
    if (!objectContainer().isEmpty())
        return;
    if (mHighlightConfig == kAutomaticHighlight)
        setHighlightState(false);
    setShouldInvertHighlight(false);
}

void RKHighlightLayerEngine::drawPendingObject(platform::GraphicsContext &context)
{
    // While the highlight is on its drawing draws the area being drawn itself.
    if (!mHighlightStyleState)
        RKLayerEngine::drawPendingObject(context);
}

void RKHighlightLayerEngine::drawInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    if (!mHighlightStyleState)
        RKLayerEngine::drawInRect(rect, context);
    else if (!mShouldInvertHighlight)
        handleHighlightDrawingInRect(rect, context);
    else
        handleInvertHighlightDrawingInRect(rect, context);
}

void RKHighlightLayerEngine::addInvertClipsForDrawingBackgroundStyleObject(platform::GraphicsContext &context)
{
    // The area still being drawn takes part in the clip too, so the style objects follow it before
    // it is kept.
    if (const auto pending = pendingObject())
        QuartzExtension::sumInverseClip(pending->transformedPath(), context);
    for (const auto &object : objectContainer())
        QuartzExtension::sumInverseClip(object->transformedPath(), context);
}

void RKHighlightLayerEngine::drawStyleObjectInRect(const QRectF &, platform::GraphicsContext &context)
{
    // The style objects get an empty rectangle instead of the one passed in; the inverted drawing
    // passes its own on.
    for (const auto &object : std::as_const(mHighlightStyleobjects))
        object->drawInRect(QRectF(), context);
}

void RKHighlightLayerEngine::handleHighlightDrawingInRect(const QRectF &rect,
                                                          platform::GraphicsContext &context)
{
    // The clips must end before the areas are drawn, or they would cut into the areas' own
    // drawing.
    context.saveGraphicsState();
    addInvertClipsForDrawingBackgroundStyleObject(context);
    drawStyleObjectInRect(rect, context);
    context.restoreGraphicsState();
    RKLayerEngine::drawInRect(rect, context);
    // Called on the base class directly, because this class's drawPendingObject draws nothing
    // while the highlight is on.
    RKLayerEngine::drawPendingObject(context);
}

void RKHighlightLayerEngine::handleInvertHighlightDrawingInRect(const QRectF &rect,
                                                                platform::GraphicsContext &context)
{
    // Each path gets its own saved state. Without it the clips would intersect, and two separate
    // areas would leave nothing to draw in.
    auto drawStylesInside = [&](const platform::BezierPath &path, bool replace) {
        context.saveGraphicsState();
        if (replace)
            context.replaceClipWithPath(path);
        else
            context.clipToPath(path);
        for (const auto &object : std::as_const(mHighlightStyleobjects))
            object->drawInRect(rect, context);
        context.restoreGraphicsState();
    };
    if (topCreator()) {
        if (const auto pending = pendingObject()) {
            const platform::BezierPath path = pending->transformedPath();
            // A pending object with no extent yet is skipped, so the clip is not replaced with an
            // empty path.
            if (!path.isEmpty())
                drawStylesInside(path, true);
        }
    }
    // Kept areas narrow the context's existing clip, whereas the pending one above replaces it.
    // Where areas overlap, the style objects are drawn once for each.
    for (const auto &object : objectContainer())
        drawStylesInside(object->transformedPath(), false);
}

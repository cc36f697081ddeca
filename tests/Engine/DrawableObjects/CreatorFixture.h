/*
 * Runs drawing tools against the engine and an image document, so a test can act like a user with
 * a mouse. SetUp() resets the engine, makes the document active and notes its annotation count;
 * use() hands a creator its panel values and pushes it as an event handler. send() passes each
 * event to the engine and drains Qt's event queue, and drag(), click() and key() follow the same
 * path. Call use() before sending events, then read the outcome with added() and last().
 */
#pragma once

#include "Engine/EngineTestSupport.h"
#include "Engine/RKEvent.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The points of a path's elements, end points only.
inline QList<QPointF> endPoints(const platform::BezierPath &path)
{
    QList<QPointF> points;
    for (const auto &element : path.elements()) {
        // A curve stores its two control points first, so its end point is at index 2; moves and
        // lines have theirs at index 0.
        if (element.type == platform::PathElementType::CurveTo)
            points.append(element.points[2]);
        else if (element.type != platform::PathElementType::ClosePath)
            points.append(element.points[0]);
    }
    return points;
}

// The engine with a new image document active and a creator on its stack, driven by engine events as
// the editor sends them.
class CreatorFixture : public ::testing::Test {
protected:
    using Type = RKEvent::Type;

    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        library = std::make_unique<FakeLibrary>();
        document = makeImageDocument(QStringLiteral("Drawn"));
        engine->setActiveDocument(document);
        // Cleared last, so that canUndo() in a test reports that test's own actions.
        document->undoManager()->removeAllActions();
        startCount = document->annotationContainer()->count();
    }
    void TearDown() override
    {
        resetEngine(engine);
        library.reset();
    }

    template <class Creator> std::shared_ptr<Creator> use(const QVariantMap &properties)
    {
        // The values go in before the creator is handed the panel, so they are there whenever it
        // first reads them.
        panel.values = properties;
        auto creator = std::make_shared<Creator>(engine);
        creator->setPropertiesHandler(&panel);
        engine->getEventManager()->pushEventHandler(creator);
        return creator;
    }

    // Each event is its own turn of the event loop, as in the editor.
    void send(Type type, QPointF point, uint64_t flags = 0, int clicks = 1)
    {
        const RKEvent event(type, point, flags, clicks);
        switch (type) {
        case Type::LeftMouseDown:
            engine->mouseDown(event);
            break;
        case Type::LeftMouseDragged:
            engine->mouseDragged(event);
            break;
        case Type::LeftMouseUp:
            engine->mouseUp(event);
            break;
        default:
            engine->mouseMoved(event);
            break;
        }
        QCoreApplication::processEvents();
    }
    void drag(QPointF from, QPointF to, uint64_t flags = 0)
    {
        send(Type::LeftMouseDown, from, flags);
        // A drag from (0, 0) to (10, 20) passes through (5, 10), so a tool sees a move before the
        // final point.
        send(Type::LeftMouseDragged, (from + to) / 2, flags);
        send(Type::LeftMouseDragged, to, flags);
        send(Type::LeftMouseUp, to, flags);
    }
    void click(QPointF point, int clicks = 1)
    {
        send(Type::LeftMouseDown, point, 0, clicks);
        send(Type::LeftMouseUp, point, 0, clicks);
    }
    void key(uint16_t code)
    {
        engine->keyDown(RKEvent::keyEvent(Type::KeyDown, code));
        QCoreApplication::processEvents();
    }
    qsizetype added() const { return document->annotationContainer()->count() - startCount; }
    std::shared_ptr<RKDrawableObject> last() const { return document->annotationContainer()->lastObject(); }

    RKEngine *engine = nullptr;
    std::unique_ptr<FakeLibrary> library;
    std::shared_ptr<RKImageDocument> document;
    qsizetype startCount = 0;
    TestPanel panel;
};

/*
 * Drives the stamp tool with clicks on a document and checks the stamps that result: size, place,
 * tilt, art, undo and XML. A click goes through the creator, which adds a stamp to the active
 * document, and the tests then read that stamp back from the document. Each stamp holds a template
 * with its art, and the angle and colour of the two have to agree while no two stamps share one
 * template. useCanvas has to run before stampAt, since the size of a stamp follows from the
 * canvas.
 */
#include "Engine/DrawableObjects/CSVGTemplate.h"
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKStampCreator.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/Core/AnnotationXml.h"

using platform::Color;

namespace {

// Adds to the creator fixture a canvas of a chosen size, a click that returns the stamp it made,
// and a check of the painted pixels.
class StampTest : public CreatorFixture {
protected:
    const Color red = Color::colorWithCalibratedRed(0.8, 0, 0, 1);
    void useCanvas(QSize size)
    {
        document = makeImageDocument(QStringLiteral("Stamped"), size);
        engine->setActiveDocument(document);
        // The history is emptied so that the stamp is the one step to undo, and startCount is
        // taken again because the count of the earlier document means nothing for this one.
        document->undoManager()->removeAllActions();
        startCount = document->annotationContainer()->count();
    }
    std::shared_ptr<RKStampObject> stampAt(QPointF point, int type)
    {
        use<RKStampCreator>({{kStampTypeKey, type},
                             {kSolidColorKey, QVariant::fromValue(red)},
                             {kToolActionId, QStringLiteral("1005")}});
        // The count is compared because last() alone could hand back an earlier stamp when a click
        // adds nothing. In that case the result is null, as it is when the new object is no stamp.
        const qsizetype before = added();
        click(point);
        return added() > before ? std::dynamic_pointer_cast<RKStampObject>(last()) : nullptr;
    }
    // Whether the stamp paints its art, and only inside its turned rectangle.
    static bool paintsInside(RKStampObject &stamp, QSize canvas)
    {
        QImage picture(canvas, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        platform::GraphicsContext context(&picture);
        stamp.drawInRect(QRectF(), context);
        // One unit of margin on each side leaves room for the softened pixels along the edges.
        const QRectF area = stamp.boundsWithoutSelection().adjusted(-1, -1, 1, 1);
        int painted = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) == 0)
                    continue;
                // Rows of the picture run down while the canvas has y up, so the middle of a pixel
                // is turned over before the test: on a canvas 800 high, row 0 stands at 799.5.
                if (!area.contains(QPointF(x + 0.5, canvas.height() - y - 0.5)))
                    return false;
                ++painted;
            }
        // A few stray pixels do not count as art, so a stamp that draws next to nothing fails too.
        return painted > 20;
    }
};

} // namespace

TEST_F(StampTest, AClickPlacesTheStampSizedFromTheCanvasTiltedAndAsOneUndoStep)
{
    // The sizes fit a base height of 27 scaled by the longer canvas side over 500. For 300 by 600
    // the scale is 1.2, so a base of 81 by 27 becomes 97.2 by 32.4. Type 25 lies past the last
    // kind, 17, and gets the same art as type 7.
    const struct {
        QSize canvas;
        int type;
        QSizeF size;
        const char *name;
    } cases[] = {
        {{1000, 800}, 2, {200, 54}, "Confidential"},
        {{300, 600}, 0, {97.2, 32.4}, "Approved"},
        {{500, 250}, 7, {34, 27}, "ok"},
        {{500, 250}, 25, {34, 27}, "ok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        useCanvas(c.canvas);
        const auto stamp = stampAt({150.4, 120.2}, c.type);
        ASSERT_TRUE(stamp);
        EXPECT_NEAR(stamp->size().width(), c.size.width(), 1e-9);
        EXPECT_NEAR(stamp->size().height(), c.size.height(), 1e-9);
        // The point lands on whole numbers, with y going up from 120.2 to 121. That equals cutting
        // the distance from the top: 800 - 120.2 = 679.8 becomes 679, and 800 - 679 = 121.
        EXPECT_EQ(stamp->location(), QPointF(150, 121));
        EXPECT_EQ(stamp->angle(), 30);
        EXPECT_EQ(stamp->templateName(), QLatin1String(c.name));
        ASSERT_TRUE(stamp->stampTemplate());
        EXPECT_EQ(stamp->stampTemplate()->rotationAngle(), 30);
        EXPECT_EQ(stamp->toolId(), QStringLiteral("1005"));
        EXPECT_TRUE(paintsInside(*stamp, c.canvas));

        auto undo = document->undoManager();
        // Were registration left off after the click, later edits of the document would not be
        // recorded.
        EXPECT_TRUE(undo->isUndoRegistrationEnabled());
        undo->undo();
        EXPECT_EQ(added(), 0);
        undo->redo();
        EXPECT_EQ(added(), 1);
    }
}

TEST_F(StampTest, TheSecondStampOfAKindGetsItsOwnCopyOfTheArt)
{
    useCanvas({500, 500});
    const auto first = stampAt({100, 100}, 3);
    const auto second = stampAt({300, 300}, 3);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->stampTemplate(), second->stampTemplate());
    // The art of the second stamp must have received the tilt as well, not just the stamp around
    // it.
    EXPECT_EQ(second->stampTemplate()->rotationAngle(), 30);
    // A turn of the stamp turns its art; the other stamp stays.
    second->rotateByAngle(45);
    // The turn starts from 30 and ends at 45, not at 75: rotateByAngle takes the new angle, not a
    // difference.
    EXPECT_EQ(second->stampTemplate()->rotationAngle(), 45);
    EXPECT_EQ(first->stampTemplate()->rotationAngle(), 30);
}

TEST_F(StampTest, TheDocumentXmlAndACopyKeepTheStamp)
{
    useCanvas({600, 400});
    const auto stamp = stampAt({200, 150}, 13);
    ASSERT_TRUE(stamp);
    // Locking the stamp puts a value into the XML that a newly made stamp would not show by
    // itself.
    stamp->setLockState(true);
    const auto read = testsupport::roundTrip(*stamp, std::make_shared<RKStampObject>(nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stampType(), 13);
    EXPECT_EQ(read->templateName(), QStringLiteral("Rejected"));
    EXPECT_EQ(read->fillColor(), red);
    EXPECT_EQ(read->location(), stamp->location());
    EXPECT_EQ(read->size(), stamp->size());
    // The angle need only survive to float precision, but the art must then have exactly the angle
    // that was read.
    EXPECT_FLOAT_EQ(float(read->angle()), 30);
    EXPECT_TRUE(read->isLocked());
    ASSERT_TRUE(read->stampTemplate());
    EXPECT_EQ(read->stampTemplate()->rotationAngle(), read->angle());
    EXPECT_EQ(testsupport::annotationXml(*read), testsupport::annotationXml(*stamp));

    // A copy has art of its own: recolouring it leaves the stamp it came from.
    const auto copy = std::dynamic_pointer_cast<RKStampObject>(stamp->copy());
    ASSERT_TRUE(copy && copy->stampTemplate());
    EXPECT_NE(copy->stampTemplate(), stamp->stampTemplate());
    copy->setFillColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    // The art takes a new colour when it is next drawn.
    QImage picture(600, 400, QImage::Format_ARGB32_Premultiplied);
    platform::GraphicsContext context(&picture);
    // This drawing has to come before the fills are examined, or the copy's art would still show
    // its old colour.
    copy->drawInRect(QRectF(), context);
    EXPECT_TRUE(stamp->stampTemplate()->renderTree().children.front().style.fill);
    // The red part of the tool's colour is 0.8, and 0.8 * 255 = 204.
    EXPECT_EQ(stamp->stampTemplate()->renderTree().children.front().style.fill->red(), 204);
    EXPECT_EQ(copy->stampTemplate()->renderTree().children.front().style.fill->blue(), 255);
}

TEST_F(StampTest, EveryStampKindClickedComesBackFromItsXmlEqualWithTheAttributesItWrites)
{
    useCanvas({800, 600});
    for (int type = 0; type < 18; ++type) {
        SCOPED_TRACE(type);
        // The stamps pile up in one document, 30 apart; the last stands at 100 + 30 * 17 = 610,
        // still inside the canvas.
        const auto stamp = stampAt({100.0 + 30 * type, 300}, type);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->templateName(), RKStampObject::templateNameForType(type));
        const QByteArray xml = testsupport::annotationXml(*stamp);
        const auto read = testsupport::roundTrip(*stamp, std::make_shared<RKStampObject>(nullptr, nullptr));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->stampType(), type);
        ASSERT_TRUE(read->stampTemplate());
        EXPECT_EQ(testsupport::annotationXml(*read), xml);
        const QString text = QString::fromUtf8(xml);
        // The space before the name and the quote after it make this match a whole attribute, not
        // the end of a longer name.
        for (const char *name : {"kStampTypeKey", "kStampColorKey", "StampTemplateName", "Shape_Location",
                                 "Shape_Size", "Shape_RotationAngle", "LockState"})
            EXPECT_TRUE(text.contains(QStringLiteral(" %1=\"").arg(QLatin1String(name)))) << name;
        // The tag is left open because attributes may follow its name.
        EXPECT_TRUE(text.contains(QStringLiteral("<BezierPath")));
    }
}

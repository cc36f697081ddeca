#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <ostream>

using platform::Color;

// The view's repaint while one annotation is dragged keeps what lies beneath and above it; every frame it
// paints must be the one the whole walk paints.
namespace {

// A picture with a clear band (as a window's shadow leaves), under overlapping shapes of every outline,
// some of them see-through, stroked and not.
std::shared_ptr<RKImageDocument> overlappingDocument()
{
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, y > 240 ? qRgba(0, 0, 0, 0) : qRgba(x % 256, y % 256, (x * y) % 256, 255));
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    for (int i = 0; i < 60; ++i) {
        auto shape = RKShapeKinds::shapeOfType(i % 8, nullptr, nullptr);
        shape->moveToLocation({60.0 + (i % 10) * 29.0, 50.0 + (i / 10) * 37.0});
        shape->setSize({90.0 + (i % 3) * 10.0, 60.0 + (i % 4) * 8.0});
        const double alpha = i % 3 == 0 ? 0.55 : 1.0;
        shape->setProperties({{kFillStyleKey, 2},
                              {kStyleKey, 1},
                              {kSolidColorKey, QVariant::fromValue(Color::colorWithDeviceRed(
                                                   (i * 37 % 100) / 100.0, (i * 53 % 100) / 100.0,
                                                   (i * 71 % 100) / 100.0, alpha))},
                              {kStrokeKey, i % 2},
                              {kStrokeWidthKey, 1.0 + i % 5}});
        document->annotationContainer()->addObject(shape);
    }
    return document;
}

struct Frame {
    double zoom;
    QPoint deviceOrigin;
};

// One frame as the view paints it: the canvas zoomed into a device, clipped to the dirty part.
QImage paintFrame(RKImageDocument &document, const Frame &frame, const QRectF &dirty)
{
    QImage device(int(420 * frame.zoom), int(320 * frame.zoom), QImage::Format_ARGB32_Premultiplied);
    device.fill(QColor(90, 90, 90));
    QPainter painter(&device);
    platform::GraphicsContext context(&painter, device.height());
    context.translate(frame.deviceOrigin.x(), -frame.deviceOrigin.y());
    context.scale(frame.zoom, frame.zoom);
    context.saveGraphicsState();
    context.clipToRect(dirty);
    document.drawRect(dirty, context, true);
    context.restoreGraphicsState();
    return device;
}

// How two frames differ: in how many pixels, and by how much at most in a channel.
struct Difference {
    int pixels = 0;
    int largest = 0;
    QPoint first{-1, -1};
};

Difference difference(const QImage &a, const QImage &b)
{
    Difference found;
    if (a.size() != b.size())
        return {a.width() * a.height(), 255, {0, 0}};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            if (found.pixels++ == 0)
                found.first = QPoint(x, y);
            found.largest =
                std::max({found.largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return found;
}

std::ostream &operator<<(std::ostream &out, const Difference &d)
{
    return out << d.pixels << " pixels differ, by up to " << d.largest << ", the first at " << d.first.x()
               << "," << d.first.y();
}

QRectF dirtyAround(const RKDrawableObject &object, const QRectF &before)
{
    return before.united(object.cachedBounds()).adjusted(-4, -4, 4, 4);
}

// Where what lies above the edited annotation blends two smoothed or see-through edges with what lies
// beneath, laying its picture rounds differently from drawing it in turn: by two levels at most, and only
// there. Everywhere else, and always with nothing above the edited annotation, the frames are the same.
constexpr int kBlendRounding = 2;

struct RepaintCase {
    const char *name;
    double zoom;
    qsizetype dragged;
    // Shifts of the device between frames, as a rendering of a region moves the device's origin.
    bool deviceMoves;
    bool nothingAbove;
};

class RepaintWhileDragging : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(RepaintWhileDragging, EveryFrameIsTheWholeWalks)
{
    const RepaintCase &param = GetParam();
    auto edited = overlappingDocument();
    auto dragged = edited->annotationContainer()->objectAtIndex(param.dragged);
    ASSERT_TRUE(dragged);
    for (int step = 0; step < 8; ++step) {
        const QRectF before = dragged->cachedBounds();
        dragged->moveBy({(step % 2) ? -3.0 : 4.0, 1.0});
        const QRectF dirty = dirtyAround(*dragged, before);
        const Frame frame{param.zoom, param.deviceMoves ? QPoint(step * 3, -step * 2) : QPoint()};
        const QImage painted = paintFrame(*edited, frame, dirty);
        // The same document as it stands now, painted by a walk that has never seen it.
        auto fresh = overlappingDocument();
        fresh->annotationContainer()->objectAtIndex(param.dragged)->moveToLocation(dragged->location());
        const QImage expected = paintFrame(*fresh, frame, dirty);
        const Difference found = difference(painted, expected);
        if (param.nothingAbove) {
            EXPECT_EQ(found.pixels, 0) << "step " << step << ": " << found;
        }
        EXPECT_LE(found.largest, kBlendRounding) << "step " << step << ": " << found;
        // Blends of edges are a small share of the dirty part.
        EXPECT_LT(found.pixels, painted.width() * painted.height() / 100) << "step " << step << ": " << found;
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, RepaintWhileDragging,
                         ::testing::Values(RepaintCase{"backmost_at_100", 1.0, 2, false, false},
                                           RepaintCase{"middle_at_200", 2.0, 30, false, false},
                                           RepaintCase{"middle_at_200_moving_device", 2.0, 30, true, false},
                                           RepaintCase{"frontmost_at_200", 2.0, 60, false, true},
                                           RepaintCase{"frontmost_at_800_moving_device", 8.0, 60, true, true},
                                           RepaintCase{"middle_at_800", 8.0, 25, true, false},
                                           RepaintCase{"picture_itself_at_200", 2.0, 1, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Once the pictures are kept, a change to anything but the dragged annotation shows in the next frame.
struct ChangeCase {
    const char *name;
    std::function<void(RKImageDocument &)> change;
};

class RepaintAfterAnotherChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RepaintAfterAnotherChange, ShowsInTheNextFrame)
{
    auto edited = overlappingDocument();
    auto fresh = overlappingDocument();
    const qsizetype draggedAt = 30;
    auto dragged = edited->annotationContainer()->objectAtIndex(draggedAt);
    const Frame frame{2.0, QPoint()};
    QRectF dirty;
    for (int step = 0; step < 4; ++step) {
        const QRectF before = dragged->cachedBounds();
        dragged->moveBy({2.0, 0.0});
        dirty = dirtyAround(*dragged, before).adjusted(-40, -40, 40, 40);
        paintFrame(*edited, frame, dirty);
    }
    fresh->annotationContainer()->objectAtIndex(draggedAt)->moveToLocation(dragged->location());
    GetParam().change(*edited);
    GetParam().change(*fresh);
    const Difference found = difference(paintFrame(*edited, frame, dirty), paintFrame(*fresh, frame, dirty));
    EXPECT_LE(found.largest, kBlendRounding) << found;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RepaintAfterAnotherChange,
    ::testing::Values(ChangeCase{"one_beneath_moved",
                                 [](RKImageDocument &document) {
                                     document.annotationContainer()->objectAtIndex(20)->moveBy({7.0, -6.0});
                                 }},
                      ChangeCase{"one_above_moved",
                                 [](RKImageDocument &document) {
                                     document.annotationContainer()->objectAtIndex(40)->moveBy({-9.0, 5.0});
                                 }},
                      ChangeCase{"one_above_removed",
                                 [](RKImageDocument &document) {
                                     const auto container = document.annotationContainer();
                                     container->removeObject(container->objectAtIndex(31));
                                 }},
                      ChangeCase{"one_beneath_selected",
                                 [](RKImageDocument &document) {
                                     document.annotationContainer()->objectAtIndex(20)->setSelectionState(
                                         true);
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

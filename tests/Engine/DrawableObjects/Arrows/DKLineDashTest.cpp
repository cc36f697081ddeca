#include "Engine/DrawableObjects/Arrows/DKLineDash.h"

#include <gtest/gtest.h>

namespace {

TEST(DKLineDash, PatternCountIsLimitedToEightSlots)
{
    const double ten[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    DKLineDash dash(ten, 10);
    EXPECT_EQ(dash.count(), 8U);
    EXPECT_EQ(dash.pattern(), (QList<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(dash.length(), 36.0);

    dash.setDashPattern(ten, -1);
    EXPECT_EQ(dash.count(), 0U);
    EXPECT_DOUBLE_EQ(dash.length(), 0.0);
}

TEST(DKLineDash, DefaultIsFiveFiveScaled)
{
    const DKLineDash dash;
    EXPECT_EQ(dash.pattern(), (QList<double>{5, 5}));
    EXPECT_DOUBLE_EQ(dash.phase(), 0.0);
    EXPECT_TRUE(dash.scalesToLineWidth());
}

TEST(DKLineDash, PhaseIsClampedToThePatternLength)
{
    struct Case {
        double given;
        double kept;
    };
    const Case cases[] = {{20, 10}, {-3, 0}, {4, 4}, {10, 10}};
    for (const Case &c : cases) {
        DKLineDash dash;
        dash.setPhase(c.given);
        EXPECT_DOUBLE_EQ(dash.phase(), c.kept) << c.given;
    }
}

TEST(DKLineDash, AppliedLengthsFollowTheLineWidthWhenScaling)
{
    platform::BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({100, 0});
    path.setLineWidth(3);

    DKLineDash dash;
    dash.setPhase(2);
    dash.applyToPath(path);
    EXPECT_EQ(path.lineDash(), (QList<double>{15, 15}));
    // The phase is not scaled.
    EXPECT_DOUBLE_EQ(path.lineDashPhase(), 2.0);

    dash.setScalesToLineWidth(false);
    dash.applyToPath(path, 1.0);
    EXPECT_EQ(path.lineDash(), (QList<double>{5, 5}));
    EXPECT_DOUBLE_EQ(path.lineDashPhase(), 1.0);

    // No lengths: a solid line, whatever dash the path had.
    DKLineDash solid(nullptr, 0);
    solid.applyToPath(path);
    EXPECT_TRUE(path.lineDash().isEmpty());
}

TEST(DKLineDash, CopyAndArchiveKeepPatternPhaseAndScaling)
{
    const double dotted[] = {0.5, 1.5};
    DKLineDash dash(dotted, 2);
    dash.setPhase(1.25);
    dash.setScalesToLineWidth(false);

    for (const std::shared_ptr<DKLineDash> &other :
         {dash.copy(), DKLineDash::dashWithCoder(dash.encodeWithCoder())}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->pattern(), dash.pattern());
        EXPECT_DOUBLE_EQ(other->phase(), 1.25);
        EXPECT_FALSE(other->scalesToLineWidth());
    }
}

TEST(DKLineDash, ArchiveWithAnOutOfRangeCountReadsEightLengths)
{
    QVariantMap coder{{QStringLiteral("pattern"), QVariantList{1.0, 2.0}},
                      {QStringLiteral("count"), 99},
                      {QStringLiteral("scale_to_width"), true}};
    const auto dash = DKLineDash::dashWithCoder(coder);
    EXPECT_EQ(dash->count(), 8U);
    EXPECT_EQ(dash->pattern(), (QList<double>{1, 2, 0, 0, 0, 0, 0, 0}));
}

} // namespace

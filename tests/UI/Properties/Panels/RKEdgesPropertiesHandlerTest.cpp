/*
 * Drives the edge effect panel through its real widgets and setters, then reads the outcome back
 * from the panel's value dictionary. That dictionary is keyed by edge id as a string, each entry
 * being a map of that edge's own values; edgeValue reads it and chooseEdge picks the edge that
 * later writes go to. The tests pin the binding paths and defaults, the side bits, which controls
 * appear for which kind, which changes send a notice, and what happens while no edge is chosen.
 * The last one takes its expectations from the effect registry instead of fixed numbers.
 */
#include "UI/Properties/Panels/RKEdgesPropertiesHandler.h"
#include "Effects/RKEffectRegistry.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Properties/Panels/PanelControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

using Edges = RKEdgesPropertiesHandler;

// A missing edge or key gives an invalid QVariant instead of a failure, and that reads as 0 or
// false once converted. A check for zero or false therefore cannot tell an absent value from a
// stored one; isValid() can.
QVariant edgeValue(const Edges &panel, int edgeId, const QString &key)
{
    return panel.propertiesDict().value(QString::number(edgeId)).toMap().value(key);
}

// Returns void because ASSERT_TRUE may only be used in void functions. A failed assertion leaves
// this helper alone, so the calling test runs on with the edge it had before.
void chooseEdge(QWidget *view, int edgeId)
{
    QAbstractButton *cell = buttonOf(view, QStringLiteral("Edge_%1").arg(edgeId));
    ASSERT_TRUE(cell);
    cell->click();
}

// A control that was not built counts as not shown. isVisibleTo asks whether the control would be
// visible if the view were, so a hidden box around it makes the answer false too.
bool shown(QWidget *view, const QString &key)
{
    QWidget *control = view->findChild<QWidget *>(key);
    return control && control->isVisibleTo(view);
}

// Says nothing about visibility: a hidden control can still be enabled, as the outline check of
// edge 5 is. A missing control reads as disabled.
bool enabled(QWidget *view, const QString &key)
{
    QWidget *control = view->findChild<QWidget *>(key);
    return control && control->isEnabled();
}

// Counts the panel's edge-change notices, which make the edge tool fit the canvas to the shadow.
struct ModificationCount {
    explicit ModificationCount(const Edges &panel)
    {
        // Listens to this one panel as the sender and registers itself as the observer, the same
        // pointer the destructor hands back. The callback writes to count through that pointer, so
        // it must be removed before the counter goes. Declared after the panel in a test, the
        // counter is destroyed first.
        platform::NotificationCenter::defaultCenter().addObserver(
            Edges::kEdgePropertyModification, &panel, [this](const platform::Notification &) { ++count; },
            this);
    }
    ~ModificationCount() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

TEST(EdgesPanel, BindsTheChosenEdgeThenEachKindsValuesInTheEffectsOrder)
{
    const Edges panel;
    const QStringList paths = panel.bindableKeyPaths();
    // The chosen edge, then blur 8, torn, sine and saw 11 each, outline 10.
    ASSERT_EQ(paths.size(), 1 + 8 + 3 * 11 + 10);
    EXPECT_EQ(paths.first(), QStringLiteral("mEdgesPropertiesDict.kEdgeStateKey"));
    EXPECT_EQ(
        paths.mid(1, 8),
        (QStringList{"mEdgesPropertiesDict.1.kEdgeIntensityKey", "mEdgesPropertiesDict.1.kEdgePositionKey",
                     "mEdgesPropertiesDict.1.kShadowKey", "mEdgesPropertiesDict.1.kShadowHorizontalOffsetKey",
                     "mEdgesPropertiesDict.1.kShadowVerticalOffsetKey",
                     "mEdgesPropertiesDict.1.kShadowOpacityKey", "mEdgesPropertiesDict.1.kShadowColorKey",
                     "mEdgesPropertiesDict.1.kShadowBlurkey"}));
    // The chosen edge and the eight blur paths fill indexes 0 to 8, so edge 2 begins at 9.
    // Skipping eight of its eleven paths leaves the three outline ones at 17 to 19.
    EXPECT_EQ(paths.mid(9 + 8, 3), (QStringList{"mEdgesPropertiesDict.2.kOutlineWidthnKey",
                                                "mEdgesPropertiesDict.2.kOutlineColorKey",
                                                "mEdgesPropertiesDict.2.kDrawOutlineKey"}));
    EXPECT_EQ(paths.last(), QStringLiteral("mEdgesPropertiesDict.5.kStrokeStyleKey"));
    // The defaults: no edge, all sides, a shadow 2 across and 2 down, 0.6 in single precision.
    EXPECT_EQ(panel.activeEdgeId(), 0);
    EXPECT_FALSE(panel.isEffectDirty());
    EXPECT_EQ(edgeValue(panel, 3, Edges::kEdgePositionKey).toInt(), 15);
    EXPECT_EQ(edgeValue(panel, 3, kShadowOpacityKey).toFloat(), 0.6f);
    EXPECT_EQ(edgeValue(panel, 4, kShadowVerticalOffsetKey).toFloat(), -2.0f);
    // Edge 5 has no intensity at all, so the lookup is invalid rather than zero.
    EXPECT_FALSE(edgeValue(panel, 5, Edges::kEdgeIntensityKey).isValid());
}

// The sides are one bit mask that starts at 15, with all four bits set. The steps build on each
// other: top clears 4 (15 to 11), left clears 1 (11 to 10) and sets it again, bottom clears 8 (11
// to 3), and top sets 4 (3 to 7). Reordering the rows changes the expected sums.
TEST(EdgesPanel, TheSideButtonsFlipTheirBitOfTheChosenEdge)
{
    Edges panel;
    QWidget *view = panel.propertiesView();
    chooseEdge(view, 3);
    EXPECT_EQ(panel.activeEdgeId(), 3);
    EXPECT_TRUE(panel.isEffectDirty());
    const struct {
        QString button;
        int sides;
    } steps[] = {{Edges::kTopButtonKey, 11},
                 {Edges::kLeftButtonKey, 10},
                 {Edges::kLeftButtonKey, 11},
                 {Edges::kBottomButtonKey, 3},
                 {Edges::kTopButtonKey, 7}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.button.toStdString());
        buttonOf(view, step.button)->click();
        EXPECT_EQ(edgeValue(panel, 3, Edges::kEdgePositionKey).toInt(), step.sides);
        // The check box has to agree with bit 8 after every step, including those that flip
        // another side.
        EXPECT_EQ(view->findChild<QCheckBox *>(Edges::kBottomButtonKey)->isChecked(), (step.sides & 8) != 0);
    }
    // The other kinds keep their own sides.
    EXPECT_EQ(edgeValue(panel, 4, Edges::kEdgePositionKey).toInt(), 15);
}

TEST(EdgesPanel, EachKindShowsItsOwnControlsAndTheBlurHasNoOutline)
{
    Edges panel;
    QWidget *view = panel.propertiesView();
    view->show();
    // With no edge chosen there are no sides to set, so the side buttons stay hidden until the
    // first choice.
    EXPECT_FALSE(shown(view, Edges::kTopButtonKey));
    // Shown and enabled are separate columns because they differ. The blur shows its outline check
    // but greys it out, while edge 5 hides the check and still leaves it enabled.
    const struct {
        int edge;
        bool intensity, style, outlineShown, outlineCheck, outlineColour;
    } kinds[] = {
        {1, false, false, true, false, false},
        {3, true, false, true, true, true},
        {5, false, true, false, true, true},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.edge);
        chooseEdge(view, k.edge);
        EXPECT_TRUE(shown(view, Edges::kTopButtonKey));
        EXPECT_EQ(shown(view, Edges::kEdgeIntensityKey), k.intensity);
        EXPECT_EQ(shown(view, Edges::kBlurIntensityKey), k.edge == Edges::kBlurEdge);
        EXPECT_EQ(shown(view, kStrokeStyleKey), k.style);
        EXPECT_EQ(shown(view, Edges::kDrawOutlineKey), k.outlineShown);
        EXPECT_EQ(enabled(view, Edges::kDrawOutlineKey), k.outlineCheck);
        EXPECT_EQ(enabled(view, Edges::kOutlineColorKey), k.outlineColour);
    }
    // Without its outline a stroke edge's outline colour cannot be chosen.
    chooseEdge(view, 4);
    // The outline is on by default, so a single click turns it off.
    buttonOf(view, Edges::kDrawOutlineKey)->click();
    EXPECT_FALSE(edgeValue(panel, 4, Edges::kDrawOutlineKey).toBool());
    EXPECT_FALSE(enabled(view, Edges::kOutlineColorKey));
}

TEST(EdgesPanel, OnlyTheShadowsPlaceAndStateTellTheEdgeToolAndItsResetTurnsItOnAgain)
{
    Edges panel;
    QWidget *view = panel.propertiesView();
    // Created after the view, so that only notices from the steps below are counted.
    ModificationCount notices(panel);
    chooseEdge(view, 2);
    // Choosing the edge sends a notice by itself; the later totals include it.
    EXPECT_EQ(notices.count, 1);
    panel.setShadowBlur(7);
    panel.setShadowOpacity(0.3f);
    panel.setShadowStyleColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
    // Blur, opacity and colour are stored without a notice, so the count stays at 1. The two
    // offsets that follow add one each.
    EXPECT_EQ(notices.count, 1);
    panel.setShadowHorizontalOffset(-5);
    panel.setShadowVericalOffset(4);
    EXPECT_EQ(notices.count, 3);
    buttonOf(view, kShadowKey)->click();
    EXPECT_EQ(notices.count, 4);
    EXPECT_FALSE(edgeValue(panel, 2, kShadowKey).toBool());
    // Switching the shadow off keeps its values: the blur of 7 is still there until the reset.
    EXPECT_EQ(panel.shadowPropDictionary().value(kShadowBlurkey).toFloat(), 7.0f);

    // The reset puts back the default offsets, blur and opacity and switches the shadow on, yet it
    // sends one notice, not one for each value.
    panel.setShadowProperties();
    EXPECT_EQ(notices.count, 5);
    EXPECT_TRUE(edgeValue(panel, 2, kShadowKey).toBool());
    EXPECT_EQ(edgeValue(panel, 2, kShadowHorizontalOffsetKey).toFloat(), 2.0f);
    EXPECT_EQ(edgeValue(panel, 2, kShadowVerticalOffsetKey).toFloat(), -2.0f);
    EXPECT_EQ(edgeValue(panel, 2, kShadowBlurkey).toFloat(), 3.0f);
    EXPECT_EQ(edgeValue(panel, 2, kShadowOpacityKey).toFloat(), 0.6f);
}

TEST(EdgesPanel, WithNoEdgeChosenWritesChangeNothingAndNothingIsFlattened)
{
    Edges panel;
    panel.propertiesView();
    const QVariantMap before = panel.propertiesDict();
    panel.setShadowBlur(9);
    panel.setShadowHorizontalOffset(12);
    panel.setShadowProperties();
    EXPECT_EQ(panel.propertiesDict(), before);
    // A write made without a chosen edge must not create an entry under id 0, which is what
    // activeEdgeId() gives in that state.
    EXPECT_FALSE(panel.propertiesDict().contains(QStringLiteral("0")));
    panel.flattenTheImage();
    EXPECT_FALSE(panel.isEffectDirty());

    // A chosen edge is dropped by the palette's discard, and every start resets all kinds.
    chooseEdge(panel.propertiesView(), 5);
    panel.setShadowBlur(9);
    panel.setEdgeTypeToNone();
    EXPECT_FALSE(panel.isEffectDirty());
    // The snapshot was taken before edge 5 got its blur of 9, so equality shows that both the
    // values and the chosen edge are back at their start.
    panel.setProperties();
    EXPECT_EQ(panel.propertiesDict(), before);
}

// What the panel offers of an edge is what the edge's own registration says: a new edge brings its
// controls, ranges, defaults and bindings with it.
TEST(EdgesPanel, EveryRegisteredEdgeGetsTheControlsRangesDefaultsAndBindingsOfItsOwnDescriptor)
{
    const QList<const RKEffectItemKind *> kinds = RKEffectRegistry::itemsOf(QStringLiteral("RKEdgeGroup"));
    ASSERT_GT(kinds.size(), 1);
    Edges panel;
    QWidget *view = panel.propertiesView();
    view->show();
    const QStringList paths = panel.bindableKeyPaths();
    for (const RKEffectItemKind *kind : kinds) {
        SCOPED_TRACE(kind->className.toStdString());
        ASSERT_TRUE(buttonOf(view, QStringLiteral("Edge_%1").arg(kind->itemId)));
        // The closing dot keeps one id from matching a longer one that begins with the same
        // digits.
        const QString prefix = QStringLiteral("mEdgesPropertiesDict.%1.").arg(kind->itemId);
        QStringList bound;
        for (const RKEffectItemValue &value : kind->values)
            if (value.bound)
                bound << prefix + value.key;
        QStringList ownPaths;
        for (const QString &path : paths)
            if (path.startsWith(prefix))
                ownPaths << path;
        // Compares lists, not sets, so the paths must also come in the order in which the
        // descriptor lists its values.
        EXPECT_EQ(ownPaths, bound);
        // A kind without values has only its button and its empty list of paths to check.
        if (kind->values.isEmpty())
            continue;
        chooseEdge(view, kind->itemId);
        for (const RKEffectItemValue &value : kind->values) {
            SCOPED_TRACE(value.key.toStdString());
            EXPECT_EQ(edgeValue(panel, kind->itemId, value.key), value.defaultValue);
            const QString control = value.controlKey();
            // The sides are one value spread over several buttons, so the top button stands in for
            // a control of that name.
            if (value.key == Edges::kEdgePositionKey) {
                EXPECT_EQ(shown(view, Edges::kTopButtonKey), value.shown);
                continue;
            }
            // Not each value has a widget under its control key; for those without one, only the
            // default and the binding are checked.
            if (!view->findChild<QWidget *>(control))
                continue;
            EXPECT_EQ(shown(view, control), value.shown);
            // Only the disabled case is asserted, since a value that is enabled in principle may
            // still depend on another through enabledWhile.
            if (value.shown && !value.enabled) {
                EXPECT_FALSE(enabled(view, control));
            }
            // Slider checks need a real range and a control that can be used unconditionally. A
            // maximum not above the minimum means there is no range to slide over.
            if (value.maximum <= value.minimum || !value.shown || !value.enabled ||
                !value.enabledWhile.isEmpty())
                continue;
            QSlider *slider = sliderOf(view, control);
            ASSERT_TRUE(slider);
            EXPECT_EQ(slider->minimum(), value.minimum);
            EXPECT_EQ(slider->maximum(), value.maximum);
            // The slider sets the edge's own value, in the value's type.
            slider->setValue(value.minimum == slider->value() ? value.maximum : value.minimum);
            const QVariant set = edgeValue(panel, kind->itemId, value.key);
            // QSlider works in int, so the panel has to convert back to the type of the default; a
            // float value must not turn into an int after a drag.
            EXPECT_EQ(set.metaType(), value.defaultValue.metaType());
            EXPECT_EQ(set.toInt(), slider->value());
        }
    }
}

} // namespace

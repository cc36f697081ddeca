/*
 * Lays out scroll bars on top of Fusion: the arrows, the slot between or before them and the knob
 * inside that slot. The geometry comes from subControlRect, and hit testing asks it for the same
 * rectangles, so what is clicked agrees with what is laid out. The arrow placement is read from
 * the user defaults on each call, so a changed setting moves the parts without any state kept
 * here.
 */
#include "UI/RKScrollerStyle.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QStyleFactory>
#include <QStyleOptionSlider>

RKScrollerStyle::RKScrollerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

bool RKScrollerStyle::separateArrows()
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(kScrollBarVariantKey) ==
           kSeparateArrows;
}

int RKScrollerStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return kThickness;
    if (metric == PM_ScrollBarSliderMin)
        return 20;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect RKScrollerStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                      SubControl subControl, const QWidget *widget) const
{
    // The cast gives null for a null option or one of another type, and the base style then
    // answers.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect whole = bar->rect;
    const int length = horizontal ? whole.width() : whole.height();
    // The cap of a third leaves a slot on a short bar: at length 30 each arrow gets 10 and the
    // slot keeps 10.
    const int arrow = std::min(kArrowLength, length / 3);
    // Along the bar: where the slot starts and ends, and where each arrow lies.
    int slotStart, slotEnd, subStart, addStart;
    if (separateArrows()) {
        subStart = 0;
        addStart = length - arrow;
        slotStart = arrow;
        slotEnd = length - arrow;
    } else {
        // At length 200 the arrows start at 168 and 184, and the slot runs from 0 to 168.
        subStart = length - 2 * arrow;
        addStart = length - arrow;
        slotStart = 0;
        slotEnd = length - 2 * arrow;
    }
    auto along = [&](int start, int size) {
        return horizontal ? QRect(whole.x() + start, whole.y(), size, whole.height())
                          : QRect(whole.x(), whole.y() + start, whole.width(), size);
    };
    const int slot = std::max(0, slotEnd - slotStart);
    const int range = bar->maximum - bar->minimum;
    // The knob's share of the slot is the page's share of the whole content: slot 168, page 50 and
    // range 150 give 42. The product is taken in 64 bits because it can overflow an int.
    int knob = range > 0 ? int(qint64(slot) * bar->pageStep / (range + bar->pageStep)) : slot;
    // The lower bound is limited to the slot, since std::clamp needs its bounds in order even when
    // the slot is shorter than the minimum knob.
    knob = std::clamp(knob, std::min(slot, pixelMetric(PM_ScrollBarSliderMin, option, widget)), slot);
    // The knob travels only the slot less its own length, so at the maximum it ends flush with the
    // slot.
    const int knobStart = slotStart + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                              slot - knob, bar->upsideDown);
    switch (subControl) {
    case SC_ScrollBarSubLine:
        return along(subStart, arrow);
    case SC_ScrollBarAddLine:
        return along(addStart, arrow);
    case SC_ScrollBarGroove:
        return along(slotStart, slot);
    case SC_ScrollBarSlider:
        // With nothing to scroll there is no knob, and as its computed length is the whole slot,
        // both page areas come out empty.
        return range > 0 ? along(knobStart, knob) : QRect();
    case SC_ScrollBarSubPage:
        return along(slotStart, knobStart - slotStart);
    case SC_ScrollBarAddPage:
        return along(knobStart + knob, slotEnd - knobStart - knob);
    default:
        return QRect();
    }
}

QStyle::SubControl RKScrollerStyle::hitTestComplexControl(ComplexControl control,
                                                          const QStyleOptionComplex *option,
                                                          const QPoint &point, const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    // The groove is not tried, because it covers the knob and both page areas.
    for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubLine, SC_ScrollBarAddLine,
                                  SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, part, widget).contains(point))
            return part;
    return SC_None;
}

int RKScrollerStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                               QStyleHintReturn *returnData) const
{
    // No context menu of Qt's own on the bars.
    if (hint == SH_ScrollBar_ContextMenu)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

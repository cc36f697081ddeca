// Each effect of the palette's effects tab in the real main window on an X server of the test's own:
// applied through its panel as a person does, undone and redone with the keys, flattened (which saves
// the document) and the package opened again with the flattened picture.
#include "Application Controller/EffectsTabTestSupport.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Properties/Panels/RKAdjustPropertiesHandler.h"
#include "UI/Properties/Panels/RKEdgesPropertiesHandler.h"
#include "UI/Properties/Panels/RKFilterPropertiesHandler.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"
#include "UI/Properties/Panels/RKSkewPropertiesHandler.h"

#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

// Drives a table of effect trips through one shared sequence, each trip in a child process with
// its own display. The table holds, per effect, callbacks that apply it and that recognise it in a
// picture and on the panel; the sequence itself knows nothing effect-specific. Table entries are
// registered as child programs during static initialisation, and the test at the end starts them
// by name. Failures travel as text: callbacks return a string, the sequence turns it into a failed
// exit, and the test expects exit code 0.
constexpr uint32_t kControlKey = 0xffe3, kShiftKey = 0xffe1;

struct RoundTrip {
    const char *child;
    int effectId;
    const char *panelName;
    // Fills the whole picture, and must be a colour for which shows is false before the effect and
    // true after it. For the inversion, (60, 90, 120) becomes (255-60, 255-90, 255-120) = (195,
    // 165, 135), which is compared exactly.
    QRgb colour;
    // What a person does on the panel to apply the effect; empty when done, else what went wrong.
    std::function<QString(const QString &display, QWidget *panel)> apply;
    // Whether a picture shows the effect.
    std::function<bool(const QImage &picture)> shows;
    // Whether the panel shows the effect applied (or, when not, as it was before).
    std::function<bool(QWidget *panel, bool applied)> panelShows;
};

// Finds the row by object name, then a slider inside it; null when either is absent, so callers
// must check.
QSlider *sliderOfRow(QWidget *panel, const QString &rowKey)
{
    QWidget *row = panel->findChild<QWidget *>(rowKey);
    return row ? row->findChild<QSlider *>() : nullptr;
}

bool sliderAtItsEnd(QWidget *panel, const QString &rowKey, bool applied)
{
    const QSlider *slider = sliderOfRow(panel, rowKey);
    // The unapplied state is compared with 0 rather than the slider's minimum, so a range that
    // starts below zero would still be checked against its resting value.
    return slider && slider->value() == (applied ? slider->maximum() : 0);
}

bool cellChosen(QAbstractButton *cell, bool applied)
{
    // A missing cell gives false for both values of applied, so it can't pass for an effect that
    // was undone.
    return cell && cell->isChecked() == applied;
}

QAbstractButton *inversionCell(QWidget *panel)
{
    auto *matrix = panel->findChild<RKMatrixPageView *>();
    return matrix ? matrix->cell(1, 0) : nullptr;
}

QAbstractButton *outlineCell(QWidget *panel)
{
    return panel->findChild<QAbstractButton *>(QStringLiteral("Edge_5"));
}

// The screen point of the middle of a slider's handle.
QPoint handleOf(const QSlider &slider)
{
    // The option is filled by hand because QSlider's own initStyleOption is protected. Range and
    // position must both be set, as the style works out the handle's place from them.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = option.sliderValue = slider.value();
    return slider.mapToGlobal(
        slider.style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
            .center());
}

// Clicks the cell and waits until it is chosen; empty when so.
QString choose(const QString &display, QAbstractButton *cell, const char *what)
{
    // The operands run in order: a null cell is never clicked, and the wait starts only after a
    // click was made.
    return cell && clickCentreOf(display, cell) && testsupport::spinUntil([&] { return cell->isChecked(); })
               ? QString()
               : QStringLiteral("the %1 could not be chosen").arg(QLatin1String(what));
}

const QList<RoundTrip> &roundTrips()
{
    // Built once, on the first call, and never changed afterwards, so references to its entries
    // stay valid for the callbacks registered below.
    static const QList<RoundTrip> trips{
        {"adjust-round-trip", 2002, "RKAdjustPropertiesHandler", qRgb(60, 60, 60),
         // The exposure's handle dragged past the slider's right end: three stops brighter.
         [](const QString &display, QWidget *panel) {
             QSlider *exposure = sliderOfRow(panel, RKAdjustPropertiesHandler::kExposureKey);
             // Waits for the layout to settle before the handle's position is read; a drag begun
             // from an outdated point would miss the handle.
             if (!exposure || !testsupport::settledPointOf(
                                  exposure, [](const QWidget &shown) { return shown.rect().center(); }))
                 return QStringLiteral("the adjust panel shows no exposure slider");
             // Ending 40 pixels beyond the right edge pins the value at the maximum, which the
             // panel check requires exactly.
             dragOnScreen(display, handleOf(*exposure),
                          exposure->mapToGlobal(QPoint(exposure->width() + 40, exposure->height() / 2)));
             // Only a missing slider is reported here; whether the drag worked shows when the
             // caller waits for picture and panel.
             return QString();
         },
         [](const QImage &picture) { return qRed(picture.pixel(200, 150)) > 140; },
         [](QWidget *panel, bool applied) {
             return sliderAtItsEnd(panel, RKAdjustPropertiesHandler::kExposureKey, applied);
         }},
        {"filter-round-trip", 2001, "RKFilterPropertiesHandler", qRgb(60, 90, 120),
         [](const QString &display, QWidget *panel) {
             return choose(display, inversionCell(panel), "inversion");
         },
         [](const QImage &picture) { return picture.pixel(200, 150) == qRgb(195, 165, 135); },
         [](QWidget *panel, bool applied) { return cellChosen(inversionCell(panel), applied); }},
        {"skew-round-trip", 2003, "RKSkewPropertiesHandler", qRgb(40, 120, 200),
         [](const QString &display, QWidget *panel) {
             QString failure;
             // The returned slider is ignored because failure stays empty exactly when the key
             // moved it to its maximum.
             moveSliderByKey(
                 display, panel, RKSkewPropertiesHandler::kHorizontalPerspectiveAngleKey, kEndKey,
                 [](const QSlider &moved) { return moved.value() == moved.maximum(); }, failure);
             return failure;
         },
         // The tilted picture leaves its top right corner empty.
         [](const QImage &picture) { return qAlpha(picture.pixel(picture.width() - 1, 0)) == 0; },
         [](QWidget *panel, bool applied) {
             return sliderAtItsEnd(panel, RKSkewPropertiesHandler::kHorizontalPerspectiveAngleKey, applied);
         }},
        {"edges-round-trip", 2004, "RKEdgesPropertiesHandler", qRgb(230, 230, 230),
         [](const QString &display, QWidget *panel) {
             return choose(display, outlineCell(panel), "outline edge");
         },
         // The outline darkens the picture's border.
         [](const QImage &picture) { return qRed(picture.pixel(0, 150)) < 150; },
         [](QWidget *panel, bool applied) { return cellChosen(outlineCell(panel), applied); }},
    };
    return trips;
}

int roundTripOf(const RoundTrip &trip)
{
    EffectsWindow shown;
    shown.installMenus();
    if (const QString failure = shown.open(trip.colour, trip.effectId, trip.panelName); !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    RKImageDocument &document = *shown.document;
    const auto showsIt = [&] {
        // Renders afresh at each call, so polling sees the current state. Null is ruled out first
        // because the shows callbacks read pixels unchecked.
        const QImage picture = document.getImageWithType(RKImageDocument::kRenderWithCanvas);
        return !picture.isNull() && trip.shows(picture);
    };
    // Without this starting check, a shows test that is true of the plain picture would let an
    // effect that did nothing pass.
    if (showsIt())
        return fail("the picture shows the effect before it is applied");
    if (const QString failure = trip.apply(display, shown.panel); !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    if (!testsupport::spinUntil([&] { return showsIt() && trip.panelShows(shown.panel, true); }))
        return fail("the applied effect is not on the picture and the panel");

    // The keys go to the window while the pointer rests on the canvas.
    testsupport::movePointerUntilArrived(display,
                                         canvasPointOnScreen(shown.controller.editorView(), {380, 280}));
    // Undo must come before redo, since each step starts from the state the last one left.
    // Modifiers precede the letter, and 'z' serves as a key symbol because Latin-1 symbols equal
    // their character codes.
    const struct {
        const char *what;
        std::initializer_list<uint32_t> keys;
        bool applied;
    } steps[] = {{"Ctrl+Z", {kControlKey, 'z'}, false},
                 {"Ctrl+Shift+Z", {kControlKey, kShiftKey, 'z'}, true}};
    for (const auto &step : steps) {
        if (!testsupport::pressKeys(display, step.keys))
            return fail("%s could not be pressed", step.what);
        // The picture and the panel both follow.
        if (!testsupport::spinUntil(
                [&] { return showsIt() == step.applied && trip.panelShows(shown.panel, step.applied); }))
            return fail("after %s the effect is %s (on the picture: %d)", step.what,
                        step.applied ? "not back" : "still shown", int(showsIt()));
    }

    // Relies on the redo having put the effect back, and on open() having switched the flatten
    // question on, since the helper fails when nothing is asked.
    if (const QString failure =
            flattenWithThePanelsButton(display, shown.window, shown.panel, RKEffectPanel::kFlattenButtonKey);
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    // Looks at the base picture, not the rendered canvas, where an effect that is still live would
    // look the same as a flattened one.
    const auto flattened = [](RKImageDocument &flat, const RoundTrip &shownTrip) {
        const QImage base = flatBasePicture(flat);
        return !base.isNull() && shownTrip.shows(base);
    };
    // The helper returns once the question has closed, so the new base picture is waited for
    // separately.
    if (!testsupport::spinUntil([&] { return flattened(document, trip); }))
        return fail("the flattened picture does not show the effect");
    const auto reopened = imagetest::loaded(document.documentPath());
    // Loading is checked before anything is read. The effect count must be zero because the effect
    // now lives in the pixels; an inversion left over as well could turn (195, 165, 135) back into
    // (60, 90, 120).
    if (!reopened->isLoaded() || !flattened(*reopened, trip) || reopened->effectContainer()->count() != 0)
        return fail("the package opened again does not hold the flattened picture");
    std::printf("%s: applied, undone, redone, flattened and read back\n", trip.child);
    return 0;
}

const bool kRegistered = [] {
    bool registered = true;
    // The registration call stands before the && so that one failure doesn't skip the remaining
    // trips.
    for (const RoundTrip &trip : roundTrips())
        registered = testsupport::registerChildProcess(QLatin1String(trip.child),
                                                       [&trip] { return roundTripOf(trip); }) &&
                     registered;
    return registered;
}();

} // namespace

TEST(EffectsMainWindow, EachEffectIsAppliedUndoneRedoneByKeysFlattenedAndReadBackFromItsPackage)
{
    ASSERT_TRUE(kRegistered);
    for (const RoundTrip &trip : roundTrips()) {
        SCOPED_TRACE(trip.child);
        // A fatal assertion inside this helper leaves only the helper, so the other effects still
        // run; the trace names the one that failed.
        runChildOnXvfb(QLatin1String(trip.child));
    }
}

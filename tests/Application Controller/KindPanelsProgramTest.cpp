// The panels of the brush, blur, stamp, paint bucket and eraser in the real main window on an X server of the
// test's own, driven with the pointer: a selected stroke or blur follows its panel's slider, one drag being
// one undo step, and the stamp's pop-up, the bucket's tolerance and the eraser's size give the next object
// made with the tool.
#include "Application Controller/MainWindowOnScreen.h"
#include "Application Controller/PaletteTestSupport.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKBrushObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/RKUndoManager.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "support/PointerArrival.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The window with a picture, the tools chosen by their cells and the panel shown for them.
class PanelsOnScreen {
public:
    QString open(const QImage &picture, const QString &name)
    {
        return screen.open(picture, name, QSize(1200, 800));
    }
    // The tool chosen by its cell, and its panel (or a selected object's) shown and laid out.
    RKPanelView *choose(int tool, const char *panelName)
    {
        return screen.choose(tool) ? shownPanel(panelName) : nullptr;
    }
    RKPanelView *shownPanel(const char *panelName)
    {
        RKPanelView *view = nullptr;
        testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(screen.palette()->shownPropertiesView());
            return view && view->objectName() == QLatin1String(panelName) && view->isVisible();
        });
        return view && view->objectName() == QLatin1String(panelName) ? view : nullptr;
    }
    // A press and release on the widget once it is laid out under the point.
    bool clickWidget(QWidget *widget, std::optional<QPoint> inside = std::nullopt)
    {
        const QPoint local = inside.value_or(widget->rect().center());
        const std::optional<QPoint> at =
            testsupport::settledPointOf(widget, [local](const QWidget &) { return local; });
        if (!at)
            return false;
        clickOnScreen(display, *at);
        return true;
    }
    // The slider's knob dragged by a part of the slider's width (negative: to the left).
    QSlider *dragSlider(RKPanelView *view, const QString &key, double part)
    {
        auto *slider = qobject_cast<QSlider *>(view->control(key + QStringLiteral(".slider")));
        if (!slider || !slider->isEnabled())
            return nullptr;
        const std::optional<QPoint> knob = testsupport::settledPointOf(
            slider, [slider](const QWidget &) { return slider->mapFromGlobal(knobOf(slider)); });
        if (!knob)
            return nullptr;
        dragOnScreen(display, *knob, *knob + QPoint(int(part * slider->width()), 0));
        return slider;
    }
    // The stroke drawn through the points, each move waited for until the program has it.
    void stroke(const QList<QPointF> &points)
    {
        testsupport::movePointerUntilArrived(display, screen.onScreen(points.front()));
        testsupport::pressPointerUntilArrived(display, true);
        for (qsizetype i = 1; i < points.size(); ++i)
            testsupport::movePointerUntilArrived(display, screen.onScreen(points.at(i)));
        testsupport::pressPointerUntilArrived(display, false);
    }
    void click(QPointF documentPoint) { clickOnScreen(display, screen.onScreen(documentPoint)); }

    QString display = qEnvironmentVariable("DISPLAY");
    MainWindowOnScreen screen;
};

// A selected stroke and a selected blur follow one drag of their panel's slider, and one undo takes the
// drag back.
int selectedObjectsFollowTheirSliders()
{
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    PanelsOnScreen on;
    if (const QString failure = on.open(picture, QStringLiteral("Panels")); !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = on.screen.document;
    const std::shared_ptr<RKUndoManager> undo = document->undoManager();
    RKEngine *engine = RKEngine::sharedEngine();

    // A straight stroke, then the blur dragged out above it.
    if (!on.choose(1006, "RKBrushPropertiesHandler"))
        return testsupport::childFailure("the brush cell did not show the brush panel");
    on.stroke({{60, 80}, {120, 80}, {180, 80}, {240, 80}, {300, 80}});
    if (!testsupport::spinUntil([&] { return objectsOf<RKBrushObject>(*document).size() == 1; }))
        return testsupport::childFailure("the brush drew no stroke");
    const auto brush = objectsOf<RKBrushObject>(*document).front();
    if (!on.choose(1010, "RKBlurPropertiesHandler"))
        return testsupport::childFailure("the blur cell did not show the blur panel");
    on.stroke({{80, 160}, {140, 200}, {200, 240}});
    if (!testsupport::spinUntil([&] { return objectsOf<RKBlur>(*document).size() == 1; }))
        return testsupport::childFailure("the blur tool made no blur");
    const auto blur = objectsOf<RKBlur>(*document).front();

    const struct {
        std::shared_ptr<RKDrawableObject> object;
        QPointF at;
        const char *panel;
        QString key;
        std::function<double()> value;
    } cases[] = {
        {brush, {180, 80}, "RKBrushPropertiesHandler", kStrokeWidthKey, [&] { return brush->strokeWidth(); }},
        {blur,
         {140, 200},
         "RKBlurPropertiesHandler",
         kBlurIntensityKey,
         [&] { return blur->blurIntensity(); }},
    };
    if (!on.screen.choose(3001))
        return testsupport::childFailure("the selection cell did not choose the selection tool");
    for (const auto &c : cases) {
        const std::string what = c.key.toStdString();
        on.click(c.at);
        if (!testsupport::spinUntil([&] { return engine->selectedObjects() == RKAnnotationList{c.object}; }))
            return testsupport::childFailure("the click did not select the object of %s", what.c_str());
        RKPanelView *view = on.shownPanel(c.panel);
        if (!view || !testsupport::spinUntil([&] { return view->isEnabled(); }))
            return testsupport::childFailure("the selected object's panel %s is not shown", c.panel);
        const double before = c.value();
        const quint64 changes = undo->changeCount();
        QSlider *slider = on.dragSlider(view, c.key, 0.3);
        if (!slider)
            return testsupport::childFailure("the panel has no %s slider to drag", what.c_str());
        if (!testsupport::spinUntil(
                [&] { return slider->value() > before + 2 && c.value() == slider->value(); }))
            return testsupport::childFailure("%s is %g after the slider went from %g to %d", what.c_str(),
                                             c.value(), before, slider->value());
        if (undo->changeCount() == changes)
            return testsupport::childFailure("the drag of %s left nothing to undo", what.c_str());
        undo->undo();
        if (c.value() != before)
            return testsupport::childFailure("one undo left %s at %g (%g before the drag)", what.c_str(),
                                             c.value(), before);
        undo->redo();
        if (c.value() != slider->value())
            return testsupport::childFailure("redo did not bring %s back to %d", what.c_str(),
                                             slider->value());
    }
    std::printf("the selected stroke and blur followed their sliders\n");
    return 0;
}

// The stamp's pop-up chooses the stamp and its picture, the bucket's tolerance how far a fill runs, and the
// eraser's size the width of its next stroke.
int toolPanelsSetTheNextObject()
{
    // White, a blue block and beside it a stripe of a blue 20 levels darker.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.fillRect(250, 50, 100, 80, QColor(0, 0, 200));
        painter.fillRect(350, 50, 20, 80, QColor(0, 0, 180));
    }
    PanelsOnScreen on;
    if (const QString failure = on.open(picture, QStringLiteral("Tools")); !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = on.screen.document;

    // The stamp chosen from the pop-up's list shows in the preview and is the one a click places.
    RKPanelView *stampPanel = on.choose(1005, "RKStampPropertiesHandler");
    if (!stampPanel)
        return testsupport::childFailure("the stamp cell did not show the stamp panel");
    auto *popUp = qobject_cast<QComboBox *>(stampPanel->control(kStampTypeKey));
    auto *preview = stampPanel->findChild<QLabel *>(QStringLiteral("stampPreview"));
    if (!popUp || !preview)
        return testsupport::childFailure("the stamp panel has no pop-up or preview");
    constexpr int kSold = 14;
    const qint64 previewBefore = preview->pixmap().cacheKey();
    if (!on.clickWidget(popUp) || !testsupport::spinUntil([&] { return popUp->view()->isVisible(); }))
        return testsupport::childFailure("the stamp pop-up did not open");
    QAbstractItemView *list = popUp->view();
    const QModelIndex sold = list->model()->index(popUp->findData(kSold), 0);
    list->scrollTo(sold);
    if (!on.clickWidget(list->viewport(), list->visualRect(sold).center()) ||
        !testsupport::spinUntil([&] { return popUp->currentData().toInt() == kSold && !list->isVisible(); }))
        return testsupport::childFailure("the click on the list chose stamp %d",
                                         popUp->currentData().toInt());
    if (!testsupport::spinUntil([&] { return preview->pixmap().cacheKey() != previewBefore; }) ||
        preview->pixmap().isNull())
        return testsupport::childFailure("the preview did not show the chosen stamp");
    on.click({120, 200});
    if (!testsupport::spinUntil([&] { return objectsOf<RKStampObject>(*document).size() == 1; }))
        return testsupport::childFailure("the click with the stamp tool placed nothing");
    if (objectsOf<RKStampObject>(*document).front()->templateName() !=
        RKStampObject::templateNameForType(kSold))
        return testsupport::childFailure(
            "the stamp placed is %s",
            qPrintable(objectsOf<RKStampObject>(*document).front()->templateName()));

    // The bucket with its shipped tolerance fills the block; its tolerance dragged to the end fills all.
    RKPanelView *paintPanel = on.choose(1007, "RKPaintPropertiesHandler");
    if (!paintPanel)
        return testsupport::childFailure("the paint cell did not show the paint panel");
    on.click({300, 200});
    if (!testsupport::spinUntil([&] { return objectsOf<RKPaintObject>(*document).size() == 1; }))
        return testsupport::childFailure("the bucket filled nothing");
    const QRectF block = objectsOf<RKPaintObject>(*document).front()->bezierPath().bounds();
    if (block != QRectF(250, 170, 100, 80))
        return testsupport::childFailure("the shipped tolerance filled %g,%g %gx%g", block.x(), block.y(),
                                         block.width(), block.height());
    QSlider *tolerance = on.dragSlider(paintPanel, kPaintToleranceKey, 1.0);
    if (!tolerance || !testsupport::spinUntil([&] { return tolerance->value() == tolerance->maximum(); }))
        return testsupport::childFailure("the tolerance slider did not go to its end");
    on.click({360, 200});
    if (!testsupport::spinUntil([&] { return objectsOf<RKPaintObject>(*document).size() == 2; }))
        return testsupport::childFailure("the bucket with the whole tolerance filled nothing");
    const QRectF all = objectsOf<RKPaintObject>(*document).back()->bezierPath().bounds();
    if (all != QRectF(0, 0, 400, 300))
        return testsupport::childFailure("the whole tolerance filled %g,%g %gx%g", all.x(), all.y(),
                                         all.width(), all.height());

    // The eraser's size dragged down to its least is the width of the next stroke.
    RKPanelView *eraserPanel = on.choose(1011, "RKEraserPropertiesHandler");
    if (!eraserPanel)
        return testsupport::childFailure("the eraser cell did not show the eraser panel");
    QSlider *size = on.dragSlider(eraserPanel, kStrokeWidthKey, -1.0);
    if (!size || !testsupport::spinUntil([&] { return size->value() == size->minimum(); }))
        return testsupport::childFailure("the eraser's size slider did not go to its least");
    on.stroke({{40, 260}, {80, 260}, {120, 260}});
    const auto base = document->getbaseImage();
    if (!testsupport::spinUntil([&] { return base->eraserPaths().size() == 1; }))
        return testsupport::childFailure("the eraser erased nothing");
    if (base->eraserPaths().front().lineWidth() != size->minimum())
        return testsupport::childFailure("the eraser's stroke is %g wide, its panel says %d",
                                         base->eraserPaths().front().lineWidth(), size->minimum());
    std::printf("the stamp, bucket and eraser took their panels' values\n");
    return 0;
}

// The bucket's shadow: its box turns on the customise button, which opens the shadow window on the bucket's
// own shadow; the offset set there is the shadow of the next fill, drawn beside it on the screen and kept
// in the saved document.
int paintShadowFromTheShadowWindow()
{
    // White with a blue block the bucket fills.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(150, 50, 100, 80, QColor(0, 0, 200));
    PanelsOnScreen on;
    if (const QString failure = on.open(picture, QStringLiteral("Shadow")); !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = on.screen.document;
    RKPanelView *paintPanel = on.choose(1007, "RKPaintPropertiesHandler");
    if (!paintPanel)
        return testsupport::childFailure("the paint cell did not show the paint panel");
    auto *shadowBox = qobject_cast<QAbstractButton *>(paintPanel->control(kShadowKey));
    QWidget *customise = paintPanel->control(RKShadowPropertiesHandler::kShadowCustomiseKey);
    if (!shadowBox || !customise)
        return testsupport::childFailure("the paint panel has %s",
                                         shadowBox ? "no customise button" : "no shadow box");
    // On its box: a check box takes clicks on its box and its title only, not the rest of its row.
    const QPoint box(8, shadowBox->height() / 2);
    if (shadowBox->isChecked() &&
        (!on.clickWidget(shadowBox, box) || !testsupport::spinUntil([&] { return !shadowBox->isChecked(); })))
        return testsupport::childFailure("a click did not turn the shadow off");
    if (customise->isEnabled())
        return testsupport::childFailure("the customise button is offered with the shadow off");
    if (!on.clickWidget(shadowBox, box) ||
        !testsupport::spinUntil([&] { return shadowBox->isChecked() && customise->isEnabled(); }))
        return testsupport::childFailure("the shadow box did not turn on the customise button");

    RKShadowWindowController &shadowWindow = RKShadowWindowController::shadowWindowController();
    if (!on.clickWidget(customise) || !testsupport::spinUntil([&] {
            return shadowWindow.shadowWindow() && shadowWindow.shadowWindow()->isVisible();
        }))
        return testsupport::childFailure("the customise button opened no shadow window");
    // The window's offsets dragged to their ends: 50 to the right, 50 down (the model's y grows upwards).
    QSlider *across = shadowWindow.horizontalOffsetSlider();
    QSlider *down = shadowWindow.verticalOffsetSlider();
    const auto dragToEnd = [&](QSlider *slider, double part) {
        const std::optional<QPoint> knob = testsupport::settledPointOf(
            slider, [slider](const QWidget &) { return slider->mapFromGlobal(knobOf(slider)); });
        if (!knob)
            return false;
        dragOnScreen(on.display, *knob, *knob + QPoint(int(part * slider->width()), 0));
        return true;
    };
    if (!dragToEnd(across, 1.5) ||
        !testsupport::spinUntil([&] { return across->value() == across->maximum(); }))
        return testsupport::childFailure("the horizontal offset went to %d", across->value());
    if (!dragToEnd(down, -1.5) || !testsupport::spinUntil([&] { return down->value() == down->minimum(); }))
        return testsupport::childFailure("the vertical offset went to %d", down->value());

    // The fill of the block casts its shadow on the white to its right and below it.
    on.click({200, 200});
    if (!testsupport::spinUntil([&] { return objectsOf<RKPaintObject>(*document).size() == 1; }))
        return testsupport::childFailure("the bucket filled nothing");
    const auto fill = objectsOf<RKPaintObject>(*document).front();
    if (!fill->shadowCheck())
        return testsupport::childFailure("the fill has no shadow");
    const auto seenAt = [&](QPointF documentPoint) {
        const QPoint at = on.screen.onScreen(documentPoint);
        return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
    };
    // 25 beyond the block's right edge and 25 below its bottom edge lie in its shadow; the white far
    // from it does not.
    const auto shaded = [&] { return qGray(seenAt({275, 145})) < 200; };
    if (!testsupport::spinUntil(shaded))
        return testsupport::childFailure("beside the fill the screen shows %08x, no shadow",
                                         seenAt({275, 145}));
    if (qGray(seenAt({350, 250})) < 240)
        return testsupport::childFailure("the white far from the fill shows %08x", seenAt({350, 250}));

    document->saveDocument();
    const auto reopened = imagetest::loaded(on.screen.package);
    const auto fills =
        reopened ? objectsOf<RKPaintObject>(*reopened) : QList<std::shared_ptr<RKPaintObject>>();
    if (fills.size() != 1 || !fills.front()->shadowCheck() || fills.front()->bounds() != fill->bounds())
        return testsupport::childFailure("the fill's shadow did not come back with the saved document");
    std::printf("the bucket's shadow came from the shadow window\n");
    return 0;
}

const bool kSelectedRegistered = testsupport::registerChildProcess(QStringLiteral("kind-panels-selected"),
                                                                   selectedObjectsFollowTheirSliders);
const bool kToolsRegistered =
    testsupport::registerChildProcess(QStringLiteral("kind-panels-tools"), toolPanelsSetTheNextObject);
const bool kShadowRegistered = testsupport::registerChildProcess(QStringLiteral("kind-panels-paint-shadow"),
                                                                 paintShadowFromTheShadowWindow);

} // namespace

TEST(KindPanelsProgram, ASelectedStrokeAndBlurFollowOneDragOfTheirSliderAsOneUndoStep)
{
    ASSERT_TRUE(kSelectedRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("kind-panels-selected"), 180000);
}

TEST(KindPanelsProgram, TheStampPopUpTheBucketsToleranceAndTheErasersSizeGiveTheNextObject)
{
    ASSERT_TRUE(kToolsRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("kind-panels-tools"), 180000);
}

TEST(KindPanelsProgram, TheBucketsShadowComesFromTheShadowWindowAndIsDrawnAndKept)
{
    ASSERT_TRUE(kShadowRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("kind-panels-paint-shadow"), 180000);
}

// The spray tool of the real main window on an X server of the test's own: chosen by a click on its palette
// cell, its panel's cells and sliders driven with the pointer, a drag over the picture that scatters the
// chosen pictures, undo and redo from the keyboard, and the document saved and opened again.
#include "Application Controller/MainWindowOnScreen.h"
#include "Application Controller/PaletteTestSupport.h"
#include "Engine/DrawableObjects/RKSprayObject.h"
#include "Engine/RKTool.h"
#include "Engine/RKUndoManager.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "support/PointerArrival.h"

#include <QButtonGroup>
#include <QLabel>
#include <QSlider>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kShiftKey = 0xffe1;
constexpr uint32_t kLetterZ = 0x7a;
constexpr int kSprayTool = 1004;
constexpr int kPawType = 17;
constexpr int kColouredHearts = 4;

int sprayFromThePalette()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    MainWindowOnScreen screen;
    if (const QString failure = screen.open(picture, QStringLiteral("Sprayed"), QSize(1200, 800));
        !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = screen.document;
    RKPalletteUIController *palette = screen.palette();
    // A control of a panel just shown is clicked once it is laid out under the point.
    const auto settled = [](QWidget *widget, QPoint inside) {
        return testsupport::settledPointOf(widget, [inside](const QWidget &) { return inside; });
    };
    const auto clickWidget = [&](QWidget *widget) {
        const std::optional<QPoint> at = settled(widget, widget->rect().center());
        return at && screen.clickAt(*at);
    };

    if (!screen.choose(kSprayTool))
        return testsupport::childFailure("the spray cell did not choose the spray tool");
    RKPanelView *view = nullptr;
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(palette->shownPropertiesView());
            return view && view->objectName() == QLatin1String("RKSprayPropertiesHandler") &&
                   view->isVisible();
        }))
        return testsupport::childFailure("the spray tool's panel is not shown under the grid");
    const auto tool = RKEngine::sharedEngine()->getTools().value(QString::number(kSprayTool));
    RKPropertiesHandler *panel = tool ? tool->getPropertiesController().get() : nullptr;
    if (!panel)
        return testsupport::childFailure("the spray tool has no panel");
    const auto style = [&](const QString &key) { return panel->propertiesDict().value(key); };
    // All of the panel is in the palette's column: its right edge, where the sliders' values stand.
    if (view->mapTo(palette, QPoint(view->width(), 0)).x() > palette->width())
        return testsupport::childFailure("the panel is %d wide, past the palette's %d", view->width(),
                                         palette->width());

    // The coloured hearts show the colour well; the paws hide it again.
    QButtonGroup *cells = view->kindGroup(kSprayTypeKey);
    QWidget *well = view->control(kSprayColorKey);
    if (!cells || !well)
        return testsupport::childFailure("the panel has no type cells or colour well");
    if (!clickWidget(cells->button(kColouredHearts)) || !testsupport::spinUntil([&] {
            return style(kSprayTypeKey).toInt() == kColouredHearts && well->isVisible();
        }))
        return testsupport::childFailure("the coloured hearts' cell did not choose them with their colour");
    if (!clickWidget(cells->button(kPawType)) || !testsupport::spinUntil([&] {
            return style(kSprayTypeKey).toInt() == kPawType && !well->isVisible();
        }))
        return testsupport::childFailure("the paws' cell did not choose them or left the colour shown");

    // The flow dragged to its end, the size dragged smaller: each slider's value is the tool's, and the panel
    // adds no step to the document's undo, for it binds nothing.
    const quint64 changesBefore = document->undoManager()->changeCount();
    const auto dragSlider = [&](const QString &key, int towards) -> QSlider * {
        auto *slider = qobject_cast<QSlider *>(view->control(key + QStringLiteral(".slider")));
        if (!slider)
            return nullptr;
        const std::optional<QPoint> knob = settled(slider, slider->mapFromGlobal(knobOf(slider)));
        if (!knob)
            return nullptr;
        dragOnScreen(display, *knob, *knob + QPoint(towards * slider->width(), 0));
        return slider;
    };
    QSlider *flow = dragSlider(kSprayFlowRateKey, 1);
    if (!flow || !testsupport::spinUntil([&] { return style(kSprayFlowRateKey).toInt() == flow->maximum(); }))
        return testsupport::childFailure("the flow slider dragged to its end left the flow at %d",
                                         style(kSprayFlowRateKey).toInt());
    const int sizeBefore = style(kSprayNozzleSizeKey).toInt();
    QSlider *size = dragSlider(kSprayNozzleSizeKey, -1);
    if (!size ||
        !testsupport::spinUntil([&] { return style(kSprayNozzleSizeKey).toInt() == size->minimum(); }))
        return testsupport::childFailure("the size slider dragged from %d left the size at %d", sizeBefore,
                                         style(kSprayNozzleSizeKey).toInt());
    if (view->valueLabel(kSprayNozzleSizeKey)->text() != QStringLiteral("%1 pixels").arg(size->minimum()))
        return testsupport::childFailure("the size shows \"%s\"",
                                         qPrintable(view->valueLabel(kSprayNozzleSizeKey)->text()));
    if (document->undoManager()->changeCount() != changesBefore)
        return testsupport::childFailure("the spray panel's drags left steps in the document's undo");
    const int side = size->minimum();

    // A drag over the picture in twelve moves, each waited for until the program has it: a burst of one to
    // four pictures at every drag event, added to the document at the release.
    testsupport::movePointerUntilArrived(display, screen.onScreen({60, 150}));
    testsupport::pressPointerUntilArrived(display, true);
    for (int i = 1; i <= 12; ++i)
        testsupport::movePointerUntilArrived(display, screen.onScreen({60.0 + 20 * i, 150}));
    if (!objectsOf<RKSprayObject>(*document).isEmpty())
        return testsupport::childFailure("pictures reached the document before the button was let go");
    testsupport::pressPointerUntilArrived(display, false);
    if (!testsupport::spinUntil([&] { return objectsOf<RKSprayObject>(*document).size() >= 13; }))
        return testsupport::childFailure("the drag sprayed %d pictures",
                                         int(objectsOf<RKSprayObject>(*document).size()));
    const auto sprayed = objectsOf<RKSprayObject>(*document);
    const double slack = 3 + 100.0 / screen.editor()->imageScaleFactor();
    // A burst walks up to three spreads on from where the pointer was, at random.
    const double reach = side * 4 + 3 * style(kSpraySpreadRateKey).toDouble();
    for (const auto &spray : sprayed) {
        const QRectF rect = spray->imageRect();
        if (spray->sprayImageName() != QLatin1String("Paw.png") || spray->sprayImage().isNull() ||
            rect.width() > side || rect.width() < side * 0.7 - 1 || rect.width() != rect.height())
            return testsupport::childFailure("a picture %s is %gx%g for the size %d",
                                             qPrintable(spray->sprayImageName()), rect.width(), rect.height(),
                                             side);
        if (rect.center().x() < 60 - slack - reach || rect.center().x() > 300 + slack + reach)
            return testsupport::childFailure("a picture lies at %g,%g away from the drag", rect.center().x(),
                                             rect.center().y());
    }

    if (!screen.keys({kControlKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return objectsOf<RKSprayObject>(*document).isEmpty(); }))
        return testsupport::childFailure("Ctrl+Z did not take the whole drag back at once");
    if (!screen.keys({kControlKey, kShiftKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return objectsOf<RKSprayObject>(*document).size() == sprayed.size(); }))
        return testsupport::childFailure("Ctrl+Shift+Z did not bring the drag's pictures back");

    document->saveDocument();
    const auto reopened = imagetest::loaded(screen.package);
    if (!reopened || !reopened->isLoaded())
        return testsupport::childFailure("the saved document does not open");
    const auto read = objectsOf<RKSprayObject>(*reopened);
    if (read.size() != sprayed.size())
        return testsupport::childFailure("%d pictures came back of %d", int(read.size()),
                                         int(sprayed.size()));
    for (qsizetype i = 0; i < read.size(); ++i)
        if (read.at(i)->imageRect() != sprayed.at(i)->imageRect() ||
            read.at(i)->sprayImageName() != sprayed.at(i)->sprayImageName() ||
            read.at(i)->sprayImage().isNull() || read.at(i)->nozzleSize() != sprayed.at(i)->nozzleSize())
            return testsupport::childFailure("picture %d did not come back as it was sprayed", int(i));
    // The document opened again in the window shows what the sprayed one showed: the paws, darker than
    // the white under them.
    const QImage drawn = document->getImageWithType(RKImageDocument::kRenderWithCanvas);
    RKEngine::sharedEngine()->setActiveDocument(reopened);
    if (!testsupport::spinUntil([&] { return screen.editor()->currentDocument() == reopened; }, 20000))
        return testsupport::childFailure("the reopened document never reached the editor");
    const QImage shown = reopened->getImageWithType(RKImageDocument::kRenderWithCanvas);
    if (shown.isNull() || shown != drawn)
        return testsupport::childFailure("the reopened document does not look as the sprayed one did");
    int darkest = 255;
    for (const auto &spray : read) {
        const QRect square = spray->imageRect().toAlignedRect();
        for (int y = square.top(); y <= square.bottom(); ++y)
            for (int x = square.left(); x <= square.right(); ++x)
                if (shown.rect().contains(x, shown.height() - 1 - y))
                    darkest = std::min(darkest, qGray(shown.pixel(x, shown.height() - 1 - y)));
    }
    if (darkest > 160)
        return testsupport::childFailure("the reopened document does not show its pictures");
    std::printf("sprayed %d pictures from the palette\n", int(sprayed.size()));
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("spray-tool"), sprayFromThePalette);

} // namespace

TEST(SprayToolProgram, TheSprayCellsToolAndPanelScatterPicturesUndoneRedoneSavedAndReopened)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("spray-tool"), 180000);
}

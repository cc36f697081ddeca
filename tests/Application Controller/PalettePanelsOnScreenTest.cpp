// The palette column's panels as a person sees them in the real main window, on an X server of the
// test's own: the edges panel's cells all within the column, the filter cells' names whole, the sliders the
// filter panel offers taken by their filters, and no empty box under the tools while the selection tool,
// which has no panel, is current.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Effects/RKEffectGroup.h"
#include "Engine/RKEffectsContainer.h"
#include "Global Declarations/QuartzUtilities.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/RKButtonCell.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QScrollArea>
#include <QToolButton>

#include <cstdlib>
#include <functional>

namespace {

// Whether the widget shows whole in the panel's scroller: nothing of it cut off at the column's edge.
bool wholeInScroller(QWidget *widget, QScrollArea *scroller)
{
    const QRect shown(scroller->viewport()->mapToGlobal(QPoint(0, 0)), scroller->viewport()->size());
    const QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->isVisible() && shown.contains(place);
}

int edgeCellsWithinTheColumn()
{
    EffectsWindow shown;
    if (const QString failure = shown.open(qRgb(60, 90, 120), 2004, "RKEdgesPropertiesHandler");
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    auto *scroller =
        shown.controller.palletteController()->findChild<QScrollArea *>(QStringLiteral("panelScroller"));
    auto *view = qobject_cast<RKPanelView *>(shown.panel);
    QButtonGroup *cells = view ? view->kindGroup(QStringLiteral("kEdgeStateKey")) : nullptr;
    if (!scroller || !cells || cells->buttons().size() != 6)
        return fail("the edges panel shows no six kinds");
    // With no edge, and with the outline chosen (its rows below the cells).
    for (const int kind : {0, 5}) {
        if (kind != 0 && (!clickCentreOf(display, cells->button(kind)) ||
                          !testsupport::spinUntil([&] { return cells->button(kind)->isChecked(); })))
            return fail("a click on kind %d did not choose it", kind);
        QCoreApplication::processEvents();
        for (QAbstractButton *cell : cells->buttons())
            if (!testsupport::spinUntil([&] { return wholeInScroller(cell, scroller); }, 5000))
                return fail("with kind %d the cell \"%s\" is cut off by the column", kind,
                            qPrintable(cell->text()));
        QWidget *flatten = view->control(QStringLiteral("mFlattenDoneButton"));
        if (!flatten || !wholeInScroller(flatten, scroller))
            return fail("with kind %d the flatten button is cut off by the column", kind);
    }
    std::printf("the edges panel fits the column\n");
    return 0;
}

// Whether two colours are alike, channel by channel.
bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// What a cell of a thumbnail grid shows on the screen, or why it does not: its kind's preview in the
// middle of a plate (the chosen cell's plate edged in the selected plate's colour, the others' not) and its
// title under the plate.
QString thumbnailCellLook(QAbstractButton *cell, QRgb preview, bool chosen)
{
    const QImage look = cell->grab().toImage();
    const QImage selectedArt = GetCGImageNamed(QStringLiteral("filter_thumbnail_bg_sel.png"));
    if (look.isNull() || selectedArt.isNull())
        return QStringLiteral("nothing to look at");
    const QRgb selectedEdge = selectedArt.pixel(1, selectedArt.height() / 2);
    // Down the cell's middle column from the top: the plate's top edge, then the preview; the title
    // below it.
    const int middle = look.width() / 2;
    const QRgb edge = look.pixel(middle, 3);
    if (near(edge, selectedEdge) != chosen)
        return QStringLiteral("the plate's edge is %1 for a cell %2chosen")
            .arg(QColor(edge).name(), chosen ? "" : "not ");
    // A preview clear in its middle (a filter that leaves a flat picture empty) shows the plate there.
    if (qAlpha(preview) > 128 && !near(look.pixel(middle, look.height() * 2 / 5), preview))
        return QStringLiteral("the middle shows %1, not the preview")
            .arg(QColor(look.pixel(middle, look.height() * 2 / 5)).name());
    // Dark type in the strip under the plate.
    const auto *thumbnailCell = dynamic_cast<RKButtonCellButton *>(cell);
    if (!thumbnailCell)
        return QStringLiteral("not a thumbnail cell");
    int ink = 0;
    for (int y = look.height() - int(thumbnailCell->titleStrip()); y < look.height(); ++y)
        for (int x = 0; x < look.width(); ++x)
            ink += qGray(look.pixel(x, y)) < 100;
    if (ink < 5)
        return QStringLiteral("no title under the plate");
    return {};
}

// The thumbnail grids as the person sees their cells: the edge kinds and the filter panel's paged matrix,
// each cell its preview of the document on a plate, the one clicked on the selected plate, its title
// under it.
int thumbnailCellsOnTheirPlates()
{
    const struct {
        int effectId;
        const char *panel;
        std::function<QList<QAbstractButton *>(QWidget *panel)> cells;
        int clicked;
    } grids[] = {
        {2004, "RKEdgesPropertiesHandler",
         [](QWidget *panel) {
             auto *view = qobject_cast<RKPanelView *>(panel);
             QButtonGroup *group = view ? view->kindGroup(QStringLiteral("kEdgeStateKey")) : nullptr;
             return group ? group->buttons() : QList<QAbstractButton *>();
         },
         2},
        {2001, "RKFilterPropertiesHandler",
         [](QWidget *panel) {
             QList<QAbstractButton *> cells;
             if (auto *matrix = panel->findChild<RKMatrixPageView *>())
                 for (int index = 0; index < RKMatrixPageView::kPageSize; ++index)
                     cells.append(matrix->cell(index / RKMatrixPageView::kColumns,
                                               index % RKMatrixPageView::kColumns));
             return cells;
         },
         4},
    };
    const QString display = qEnvironmentVariable("DISPLAY");
    for (const auto &grid : grids) {
        EffectsWindow shown;
        if (const QString failure = shown.open(qRgb(60, 90, 120), grid.effectId, grid.panel);
            !failure.isEmpty())
            return fail("%s", qPrintable(failure));
        const QList<QAbstractButton *> cells = grid.cells(shown.panel);
        if (cells.size() <= grid.clicked)
            return fail("the %s shows %d cells", grid.panel, int(cells.size()));
        QAbstractButton *clicked = cells.at(grid.clicked);
        if (!clickCentreOf(display, clicked) || !testsupport::spinUntil([&] { return clicked->isChecked(); }))
            return fail("a click on the cell \"%s\" did not choose it", qPrintable(clicked->toolTip()));
        for (QAbstractButton *cell : cells) {
            QString look;
            // A preview is the document's picture through the cell's effect, made while the panel opens.
            testsupport::spinUntil(
                [&] {
                    const QImage preview = cell->icon().pixmap(cell->iconSize()).toImage();
                    look = preview.isNull()
                               ? QStringLiteral("no preview")
                               : thumbnailCellLook(cell,
                                                   preview.pixel(preview.width() / 2, preview.height() / 2),
                                                   cell == clicked);
                    return look.isEmpty();
                },
                5000);
            if (!look.isEmpty())
                return fail("in the %s the cell \"%s\": %s", grid.panel, qPrintable(cell->toolTip()),
                            qPrintable(look));
        }
    }
    std::printf("the thumbnail cells show on their plates\n");
    return 0;
}

int filterNamesWhole()
{
    EffectsWindow shown;
    if (const QString failure = shown.open(qRgb(60, 90, 120), 2001, "RKFilterPropertiesHandler");
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    auto *matrix = shown.panel->findChild<RKMatrixPageView *>();
    if (!matrix)
        return fail("the filter panel has no matrix");
    for (int page = 1; page <= 3; ++page) {
        if (page > 1 && (!clickCentreOf(display, matrix->nextButton()) ||
                         !testsupport::spinUntil([&] { return matrix->activePage() == page; })))
            return fail("the next button did not show page %d", page);
        for (int row = 0; row < RKMatrixPageView::kRows; ++row)
            for (int column = 0; column < RKMatrixPageView::kColumns; ++column) {
                QAbstractButton *cell = matrix->cell(row, column);
                const QString name = cell->toolTip();
                if (name.isEmpty())
                    continue;
                QString shownName = cell->text();
                shownName.replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (shownName != name)
                    return fail("the cell of \"%s\" reads \"%s\"", qPrintable(name), qPrintable(shownName));
                // Each line within the cell, inside its frame.
                const QFontMetrics metrics(cell->font());
                for (const QString &line : cell->text().split(QLatin1Char('\n')))
                    if (metrics.horizontalAdvance(line) > cell->width() - 6)
                        return fail("\"%s\" is %d wide in a cell of %d", qPrintable(line),
                                    metrics.horizontalAdvance(line), cell->width());
            }
    }
    std::printf("every filter's name shows whole\n");
    return 0;
}

// The filter effect's item of the id, as the document holds it.
std::shared_ptr<RKEffect> filterItem(RKImageDocument &document, int id)
{
    for (const auto &effect : document.effectContainer()->objectEnumerator())
        if (const auto group = std::dynamic_pointer_cast<RKEffectGroup>(effect))
            if (auto item = group->itemWithId(QString::number(id)))
                return item;
    return nullptr;
}

int filterInputsTaken()
{
    EffectsWindow shown;
    if (const QString failure = shown.open(qRgb(60, 90, 120), 2001, "RKFilterPropertiesHandler");
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    auto *matrix = shown.panel->findChild<RKMatrixPageView *>();
    if (!matrix)
        return fail("the filter panel has no matrix");
    // The line overlay's threshold (page 1, last row, first cell) and the halftone's removal (page 3,
    // first row, last cell), each slider taken to its end with the End key.
    const struct {
        int page, row, column, id;
        const char *input;
    } cases[] = {{1, 2, 0, 12, "inputThreshold"}, {3, 0, 2, 26, "inputUCR"}};
    for (const auto &c : cases) {
        while (matrix->activePage() < c.page) {
            const int was = matrix->activePage();
            if (!clickCentreOf(display, matrix->nextButton()) ||
                !testsupport::spinUntil([&] { return matrix->activePage() == was + 1; }))
                return fail("the next button did not turn the page");
        }
        // The cell's click once the window manager has passed the page turns' on.
        QAbstractButton *cell = matrix->cell(c.row, c.column);
        if (!testsupport::waitUntilPointerIsFree(display) || !clickCentreOf(display, cell) ||
            !testsupport::spinUntil([&] { return cell->isChecked(); }, 30000))
            return fail("the cell of filter %d could not be chosen", c.id);
        auto *slider = shown.panel->findChild<QSlider *>(QString::fromLatin1(c.input));
        if (!slider || !testsupport::spinUntil([&] { return slider->isVisible(); }))
            return fail("the panel offers no %s slider", c.input);
        const auto item = filterItem(*shown.document, c.id);
        if (!item)
            return fail("the document holds no filter %d", c.id);
        const double before = item->valueForKey(QString::fromLatin1(c.input)).toDouble();
        if (!clickCentreOf(display, slider) || !testsupport::spinUntil([&] { return slider->hasFocus(); }))
            return fail("a click on the %s slider did not give it the keys", c.input);
        testsupport::pressKeys(display, {kEndKey});
        if (!testsupport::spinUntil([&] { return slider->value() == slider->maximum(); }))
            return fail("End did not take the %s slider to its end", c.input);
        if (!testsupport::spinUntil([&] {
                const QVariant value = item->valueForKey(QString::fromLatin1(c.input));
                return value.isValid() && value.toDouble() != before;
            }))
            return fail("filter %d did not take its %s (still %g)", c.id, c.input,
                        item->valueForKey(QString::fromLatin1(c.input)).toDouble());
    }
    std::printf("the filters took the inputs their sliders set\n");
    return 0;
}

int noEmptyBoxUnderTheSelectionTool()
{
    EffectsWindow shown;
    shown.window.resize(1200, 800);
    shown.window.show();
    if (!testsupport::spinUntil(
            [&] { return shown.window.windowHandle() && shown.window.windowHandle()->isExposed(); }))
        return fail("the window was never exposed");
    if (!shown.chooseDocument(QStringLiteral("Select.ravik"), qRgb(60, 90, 120)))
        return fail("the document never reached the editor");
    const QString display = qEnvironmentVariable("DISPLAY");
    RKPalletteUIController *palette = shown.controller.palletteController();
    if (!showToolsTab(display, palette) ||
        palette->getActiveToolId() != QString::number(RKPalletteUIController::kSelectToolId))
        return fail("the tools tab does not show the selection tool current");
    // Below the tool cells down to the column's foot: the palette's grey ground, no white box.
    QAbstractButton *lowest = palette->toolButton(1012);
    const QRect below(QPoint(0, lowest->mapTo(palette, QPoint(0, lowest->height())).y() + 12),
                      QPoint(palette->width() - 1, palette->height() - 12));
    const auto whitePoints = [&] {
        const QImage look = palette->grab(below).toImage();
        int white = 0;
        for (int y = 0; y < look.height(); y += 4)
            for (int x = 0; x < look.width(); x += 4)
                white += qRed(look.pixel(x, y)) > 235 && qGreen(look.pixel(x, y)) > 235 &&
                                 qBlue(look.pixel(x, y)) > 235
                             ? 1
                             : 0;
        return white;
    };
    if (!testsupport::spinUntil([&] { return whitePoints() == 0; }, 5000))
        return fail("under the tools %d sampled points are white", whitePoints());
    std::printf("the selection tool leaves the palette's ground under the tools\n");
    return 0;
}

const bool kEdgesRegistered =
    testsupport::registerChildProcess(QStringLiteral("edges-fit-column"), edgeCellsWithinTheColumn);
const bool kPlatesRegistered =
    testsupport::registerChildProcess(QStringLiteral("thumbnail-cells-plates"), thumbnailCellsOnTheirPlates);
const bool kNamesRegistered =
    testsupport::registerChildProcess(QStringLiteral("filter-names-whole"), filterNamesWhole);
const bool kInputsRegistered =
    testsupport::registerChildProcess(QStringLiteral("filter-inputs-taken"), filterInputsTaken);
const bool kSelectRegistered =
    testsupport::registerChildProcess(QStringLiteral("select-tool-no-box"), noEmptyBoxUnderTheSelectionTool);

} // namespace

TEST(PalettePanelsOnScreen, TheEdgesPanelsCellsAndFlattenButtonShowWholeInThePalettesColumn)
{
    ASSERT_TRUE(kEdgesRegistered);
    runChildOnXvfb(QStringLiteral("edges-fit-column"));
}

TEST(PalettePanelsOnScreen, EachEdgeKindAndFilterShowsItsPreviewOnAPlateTheChosenOneOnTheSelectedPlate)
{
    ASSERT_TRUE(kPlatesRegistered);
    runChildOnXvfb(QStringLiteral("thumbnail-cells-plates"));
}

TEST(PalettePanelsOnScreen, EveryFilterCellShowsItsNameWholeOnEachPage)
{
    ASSERT_TRUE(kNamesRegistered);
    runChildOnXvfb(QStringLiteral("filter-names-whole"));
}

TEST(PalettePanelsOnScreen, TheLineOverlaysThresholdAndTheHalftonesRemovalSlidersReachTheirFilters)
{
    ASSERT_TRUE(kInputsRegistered);
    runChildOnXvfb(QStringLiteral("filter-inputs-taken"));
}

TEST(PalettePanelsOnScreen, TheSelectionToolWhichHasNoPanelLeavesNoEmptyBoxUnderTheTools)
{
    ASSERT_TRUE(kSelectRegistered);
    runChildOnXvfb(QStringLiteral("select-tool-no-box"));
}

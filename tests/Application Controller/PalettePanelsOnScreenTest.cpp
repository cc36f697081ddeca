// The palette column's panels as a person sees them in the real main window, on an X server of the
// test's own: the edges panel's cells all within the column, the filter cells' names whole, the sliders the
// filter panel offers taken by their filters, and no empty box under the tools while the selection tool,
// which has no panel, is current.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Effects/RKEffectGroup.h"
#include "Engine/RKEffectsContainer.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"
#include "UI/Properties/Panels/RKPanelView.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QScrollArea>
#include <QToolButton>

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
        QAbstractButton *cell = matrix->cell(c.row, c.column);
        for (int attempt = 0; attempt < 3 && !cell->isChecked(); ++attempt)
            if (!clickCentreOf(display, cell) ||
                !testsupport::spinUntil([&] { return cell->isChecked(); }, 10000))
                continue;
        if (!cell->isChecked())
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

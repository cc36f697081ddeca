/*
 * Tests RKControlLayoutManager, which turns row descriptions into a view of labels and controls,
 * and RKMatrixPageView, which shows items in pages of 3 by 3 cells. In the first, a control is
 * found by its id and a slider's number field by the id plus ".field"; a change goes to one
 * delegate function as value and id, and slider and field follow each other without a second
 * report. In the second, a data source supplies the item count and the titles, and is told when a
 * click changes the selection.
 */
#include "UI/Properties/Panels/RKControlLayoutManager.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Layout = RKControlLayoutManager;

TEST(ControlLayout, TypingIsFilteredToANumberOfTheRowsSignWithOneDecimal)
{
    // With nothing usable typed, the minimum is shown with one decimal: "a" with minimum 2 gives
    // 2.0, and "-5" with minimum 0 gives 0.0. Otherwise the usable part is kept: 1.2.3 becomes
    // 1.2, 123456 is cut to five characters and 007 loses one zero. These repairs are flagged as
    // corrected, but cutting 1.25 to 1.2 is not, and an empty text stays empty.
    const struct {
        const char *typed;
        double minimum;
        const char *shown;
        bool corrected;
    } cases[] = {
        {"-5", 0, "0.0", true}, {"-5", -10, "-5", false},  {"+5", 0, "+5", false},
        {"007", 0, "07", true}, {"1.25", 0, "1.2", false}, {"1.2.3", 0, "1.2", true},
        {"a", 2, "2.0", true},  {"1a", 0, "1", true},      {"123456", 0, "12345", true},
        {"", 0, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const Layout::Typed typed = Layout::filterTypedText(QString::fromLatin1(c.typed), c.minimum);
        EXPECT_EQ(typed.text, QLatin1String(c.shown));
        EXPECT_EQ(typed.corrected, c.corrected);
    }
    // A finished edit outside the range, or empty, falls back to the minimum, not the nearer end.
    EXPECT_EQ(Layout::finishedValue(QStringLiteral("150"), 0, 100), 0);
    EXPECT_EQ(Layout::finishedValue(QString(), 5, 100), 5);
    EXPECT_EQ(Layout::finishedValue(QStringLiteral("42.5"), 0, 100), 42.5);
}

// Describes one slider row as the map the layout reads. kDisplayControl asks for the number field
// beside the slider; a test that wants none removes that entry.
QVariantMap sliderRow(const char *label, const char *id, double value, double minimum, double maximum)
{
    return {{Layout::kLabelName, QLatin1String(label)},
            {Layout::kControlType, QStringLiteral("RKSlider")},
            {Layout::kDisplayControl, true},
            {Layout::kPropertyValue, value},
            {Layout::kMinValue, minimum},
            {Layout::kMaxValue, maximum},
            {Layout::kControlId, QLatin1String(id)}};
}

TEST(ControlLayout, RowsReadTopToBottomAndEveryChangeReachesTheDelegateOnce)
{
    Layout layout;
    EXPECT_EQ(layout.getViewForControlsWithInfo({}, {}), nullptr);
    // Declared before the view, so it is destroyed after it; the delegate writes to this list by
    // reference.
    QList<std::pair<QVariant, QString>> heard;
    std::unique_ptr<QWidget> view(layout.getViewForControlsWithInfo(
        {sliderRow("Radius", "inputRadius", 25, 0, 100), sliderRow("Scale", "inputScale", 0.5, -1, 1)},
        [&](const QVariant &value, const QString &id) {
            heard.append({value, id});
        }));
    ASSERT_TRUE(view);
    view->show();
    auto *radius = view->findChild<QSlider *>(QStringLiteral("inputRadius"));
    auto *scale = view->findChild<QSlider *>(QStringLiteral("inputScale"));
    ASSERT_TRUE(radius && scale);
    EXPECT_LT(radius->mapTo(view.get(), QPoint()).y(), scale->mapTo(view.get(), QPoint()).y());
    auto *field = view->findChild<QLineEdit *>(QStringLiteral("inputRadius.field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("25.0"));

    // The slider's own end is used instead of 100, as its whole-number positions need not be the
    // row's values: the Scale row runs from -1 to 1 and starts at 0.5.
    radius->setValue(radius->maximum());
    // One report although the field changes as well: updating the field from the slider must not
    // come back as an edit.
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.last().first.toFloat(), 100.0f);
    EXPECT_EQ(heard.last().second, QStringLiteral("inputRadius"));
    EXPECT_EQ(field->text(), QStringLiteral("100.0"));

    field->setText(QStringLiteral("150"));
    emit field->editingFinished();
    // 150 lies above the range and falls back to 0. The slider then follows to its minimum, and
    // that move must not be reported as well.
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard.last().first.toFloat(), 0.0f);
    EXPECT_EQ(field->text(), QStringLiteral("0.0"));
    EXPECT_EQ(radius->value(), radius->minimum());
    // A cleared view reports nothing more.
    layout.clearLayoutView(view.get());
    radius->setValue(radius->maximum());
    EXPECT_EQ(heard.size(), 2);
}

TEST(ControlLayout, EachRowStandsAtItsPlaceInAColumn214Wide)
{
    QVariantMap colour{{Layout::kLabelName, QStringLiteral("Colour")},
                       {Layout::kControlType, Layout::kColorWellType},
                       {Layout::kPropertyValue, QStringLiteral("1 0 0 1")},
                       {Layout::kControlId, QStringLiteral("inputColor")}};
    QVariantMap angle = sliderRow("Angle", "inputAngle", 0, -180, 180);
    angle.remove(Layout::kDisplayControl);
    Layout layout;
    std::unique_ptr<QWidget> view(layout.getViewForControlsWithInfo(
        {sliderRow("Radius", "inputRadius", 25, 0, 100), colour, angle}, {}));
    ASSERT_TRUE(view);
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 3);
    int labelHeights = 0;
    for (QLabel *label : labels) {
        // Right-aligned at 69, each sized to its text.
        EXPECT_EQ(label->geometry().x() + label->width(), 69) << label->text().toStdString();
        EXPECT_EQ(label->size(), label->sizeHint()) << label->text().toStdString();
        labelHeights += label->height();
    }
    // Three rows have four gaps of 14, above, between and below, so labels 16 high would give 56 +
    // 48 = 104.
    EXPECT_EQ(view->size(), QSize(214, 4 * 14 + labelHeights));

    const auto frame = [&](const char *name) {
        QWidget *control = view->findChild<QWidget *>(QLatin1String(name));
        // A control that does not exist gives a null rectangle, which is how the missing angle
        // field is recognised below.
        return control ? control->geometry() : QRect();
    };
    const QRect radius = frame("inputRadius"), field = frame("inputRadius.field");
    const QRect well = frame("inputColor"), slider = frame("inputAngle");
    EXPECT_EQ(radius.size(), QSize(79, 12));
    EXPECT_EQ(radius.x(), 74);
    EXPECT_EQ(field.size(), QSize(47, 19));
    EXPECT_EQ(field.x(), 74 + 79 + 8);
    EXPECT_EQ(well.size(), QSize(25, 17));
    EXPECT_EQ(well.x(), 74);
    EXPECT_EQ(slider.size(), QSize(79, 12));
    EXPECT_TRUE(frame("inputAngle.field").isNull());
    // Top to bottom in the descriptions' order; the last row's label stands 14 above the bottom, and each
    // row 14 above the label under it.
    QList<QLabel *> byRow = labels;
    std::sort(byRow.begin(), byRow.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
    EXPECT_EQ(byRow.at(0)->text(), QStringLiteral("Radius:"));
    EXPECT_EQ(byRow.at(2)->text(), QStringLiteral("Angle:"));
    // QRect's bottom() is y + height - 1, so one more is subtracted to get the true gap.
    EXPECT_EQ(view->height() - byRow.at(2)->geometry().bottom() - 1, 14);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(byRow.at(i + 1)->y() - byRow.at(i)->geometry().bottom() - 1, 14) << i;
    // Each control centred on its label, the slider and well a point above, the field as it falls.
    const QRect angleLabel = byRow.at(2)->geometry();
    // Both sides measure from the view's lower edge. For a label 16 high, the slider's bottom
    // stands at 14 + (16 - 12) / 2 - 1 = 15.
    EXPECT_EQ(view->height() - slider.bottom() - 1,
              view->height() - angleLabel.bottom() - 1 + (angleLabel.height() - 12) / 2 - 1);
}

// Items counted by a test: pictures of none, titles by index.
class CountedItems : public RKMatrixPageView::DataSource {
public:
    explicit CountedItems(int count) : mCount(count) {}
    int numberOfItems() const override { return mCount; }
    QImage dataAtPage(int, int, int) const override { return {}; }
    QString titleAtPage(int page, int row, int column) const override
    {
        // Pages count from 1, rows and columns from 0, with nine cells to a page: page 2, row 0,
        // column 1 is index 10. Cells past the last item get an empty title.
        const int index = (page - 1) * 9 + row * 3 + column;
        return index < mCount ? QString::number(index) : QString();
    }
    void matrixPageViewSelectionDidChange(RKMatrixPageView &) override { ++told; }
    int told = 0;

private:
    int mCount;
};

TEST(MatrixPageView, NextIsOfferedWhileItemsRemainAndTheChoiceIsShownOnItsOwnPage)
{
    // Nine items fill one page exactly, so a next page is offered from the tenth on.
    for (const auto &[count, nextOnFirst] : {std::pair{9, false}, {10, true}}) {
        CountedItems items(count);
        RKMatrixPageView view;
        view.setDatasource(&items);
        view.validateNavigationControls();
        EXPECT_EQ(view.nextButton()->isEnabled(), nextOnFirst) << count;
        EXPECT_FALSE(view.previousButton()->isEnabled());
    }
    CountedItems items(12);
    RKMatrixPageView view;
    view.setDatasource(&items);
    view.moveToNextPage();
    EXPECT_FALSE(view.nextButton()->isEnabled());
    EXPECT_TRUE(view.previousButton()->isEnabled());
    view.cell(0, 1)->click();
    EXPECT_EQ(items.told, 1);
    EXPECT_EQ(view.selectedPage(), 2);
    view.moveToPrevPage();
    // The choice was made on page 2; the same cell on page 1 must not appear checked.
    for (int index = 0; index < 9; ++index)
        EXPECT_FALSE(view.cell(index / 3, index % 3)->isChecked());
    view.moveToNextPage();
    EXPECT_TRUE(view.cell(0, 1)->isChecked());
    // A choice made by the program is not told back.
    view.selectPage(1, 2, 0);
    EXPECT_EQ(items.told, 1);
    EXPECT_TRUE(view.cell(2, 0)->isChecked());
    // Selecting also turns the page, as page 2 was showing before the call.
    EXPECT_EQ(view.activePage(), 1);
}

} // namespace

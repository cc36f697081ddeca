/*
 * Draws two customised widgets beside their plain Qt counterparts and compares which pixel rows
 * carry ink. `rendered` paints a widget into a white image, `inkedRows` reduces the image to its
 * first and last non-white row, and each test compares those rows with the plain widget's.
 * Comparing differences instead of fixed rows keeps the checks independent of the font and style
 * in use.
 */
#include "Document/RKCustomCellInExportUI.h"
#include "Document/RKCustomExportFileFormatCell.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

QImage rendered(QWidget &widget, QSize size)
{
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Without the DrawWindowBackground flag the white fill stays as the background, so any other
    // colour counts as ink.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The first and the last row holding anything but the white background.
std::optional<std::pair<int, int>> inkedRows(const QImage &image)
{
    // Stays empty until a row with ink is met, so a blank image gives nullopt and not a false row
    // 0.
    std::optional<int> first;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (!first)
                    first = y;
                last = y;
                break;
            }
        }
    }
    if (!first)
        return std::nullopt;
    return std::make_pair(*first, last);
}

TEST(RKExportCells, TheTextIsDrawnOnePointLowerInAFrameTwoPointsShorter)
{
    struct Case {
        const char *name;
        Qt::Alignment alignment;
        int firstShift;
        int lastShift;
    };
    // Aligned to the top the text moves down by one; aligned to the bottom it ends one higher.
    const Case cases[] = {{"top", Qt::AlignLeft | Qt::AlignTop, 1, 1},
                          {"bottom", Qt::AlignLeft | Qt::AlignBottom, -1, -1}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QLabel plain(QStringLiteral("Export:"));
        RKCustomCellInExportUI cell(QStringLiteral("Export:"));
        plain.setAlignment(test.alignment);
        cell.setAlignment(test.alignment);
        EXPECT_EQ(cell.sizeHint(), plain.sizeHint());
        const QSize size(100, 40);
        const auto expected = inkedRows(rendered(plain, size));
        const auto drawn = inkedRows(rendered(cell, size));
        ASSERT_TRUE(expected && drawn);
        EXPECT_EQ(drawn->first, expected->first + test.firstShift);
        EXPECT_EQ(drawn->second, expected->second + test.lastShift);
    }
    // One point goes at the top and one at the bottom: y moves from 10 to 11 and the height
    // shrinks from 20 to 18, so the last row moves from 29 to 28.
    EXPECT_EQ(RKCustomCellInExportUI::interiorFrame(QRect(5, 10, 80, 20)), QRect(5, 11, 80, 18));
}

TEST(RKExportCells, ThePopUpIsDrawnTwoPointsShorterAtTheSamePlace)
{
    QComboBox plain;
    RKCustomExportFileFormatCell cell;
    for (QComboBox *box : {&plain, static_cast<QComboBox *>(&cell)})
        box->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG")});
    EXPECT_EQ(cell.sizeHint(), plain.sizeHint());
    const QSize size(160, 32);
    const auto expected = inkedRows(rendered(plain, size));
    const auto drawn = inkedRows(rendered(cell, size));
    ASSERT_TRUE(expected && drawn);
    EXPECT_EQ(drawn->first, expected->first);
    // The top edge stays, so both points come off the bottom, as in the frame below whose height
    // drops from 20 to 18.
    EXPECT_EQ(drawn->second, expected->second - 2);
    EXPECT_EQ(RKCustomExportFileFormatCell::interiorFrame(QRect(5, 10, 80, 20)), QRect(5, 10, 80, 18));
}

} // namespace

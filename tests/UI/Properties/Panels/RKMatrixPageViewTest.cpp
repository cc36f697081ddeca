#include "UI/Properties/Panels/RKMatrixPageView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Nine items whose pictures come in one after another, as previews made on a worker do.
class ArrivingPictures : public RKMatrixPageView::DataSource {
public:
    int shown = 0;
    int numberOfItems() const override { return 9; }
    QImage dataAtPage(int, int row, int column) const override
    {
        if (row * RKMatrixPageView::kColumns + column >= shown)
            return {};
        QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        return picture;
    }
    QString titleAtPage(int, int row, int column) const override
    {
        return QStringLiteral("Item %1").arg(row * RKMatrixPageView::kColumns + column);
    }
    void matrixPageViewSelectionDidChange(RKMatrixPageView &) override {}
};

TEST(MatrixPageView, PicturesArrivingOneByOneFillTheirCellsWithoutMovingAnything)
{
    ArrivingPictures source;
    RKMatrixPageView matrix;
    matrix.setDatasource(&source);
    matrix.show();
    QApplication::processEvents();
    const QSize before = matrix.sizeHint();
    const QRect lastCell = matrix.cell(2, 2)->geometry();
    for (source.shown = 1; source.shown <= 9; ++source.shown) {
        matrix.updateItem(source.shown - 1);
        QApplication::processEvents();
        EXPECT_FALSE(matrix.cell((source.shown - 1) / 3, (source.shown - 1) % 3)->icon().isNull());
        EXPECT_EQ(matrix.sizeHint(), before) << source.shown;
        EXPECT_EQ(matrix.cell(2, 2)->geometry(), lastCell) << source.shown;
    }
    // An item of another page changes nothing on this one.
    source.shown = 0;
    matrix.updateItem(9);
    EXPECT_FALSE(matrix.cell(0, 0)->icon().isNull());
}

// Thirty items: four pages.
class ManyItems : public ArrivingPictures {
public:
    int numberOfItems() const override { return 30; }
};

// The lightest pixel of the button's picture: the hover plate is dark with white ink, the plain arrow dark
// on nothing.
QRgb inkOf(const QAbstractButton *button)
{
    const QImage shown = button->icon().pixmap(button->iconSize(), 2.0).toImage();
    int best = -1;
    QRgb ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QRgb pixel = shown.pixel(x, y); qAlpha(pixel) > 200 && qGray(pixel) > best) {
                best = qGray(pixel);
                ink = pixel;
            }
    return ink;
}

TEST(MatrixPageView, ThePageButtonsShowTheirArrowAndWhileHoveredThePageShown)
{
    ManyItems source;
    RKMatrixPageView matrix;
    matrix.setDatasource(&source);
    matrix.show();
    QApplication::processEvents();
    QAbstractButton *next = matrix.nextButton();
    QAbstractButton *previous = matrix.previousButton();
    ASSERT_FALSE(next->icon().isNull());
    ASSERT_FALSE(previous->icon().isNull());
    EXPECT_FALSE(previous->isEnabled()) << "there is no page before the first";
    const QSize size = next->size();
    const qint64 plain = next->icon().cacheKey();

    // The pointer over the next button: a plate with the page number; each click turns a page and shows
    // the new number; off the button, the plain arrow again, at the same size.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), next->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(next, &enter);
    EXPECT_EQ(qGray(inkOf(next)), 255) << "the hovered button shows no white number";
    const QImage pageOne = next->icon().pixmap(next->iconSize(), 2.0).toImage();
    next->click();
    EXPECT_EQ(matrix.activePage(), 2);
    const QImage pageTwo = next->icon().pixmap(next->iconSize(), 2.0).toImage();
    EXPECT_NE(pageOne, pageTwo) << "the page number did not change with the page";
    EXPECT_TRUE(previous->isEnabled());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(next, &leave);
    EXPECT_LT(qGray(inkOf(next)), 128) << "the plain arrow is dark";
    EXPECT_EQ(next->size(), size);

    // Dimmed, both arrows are grey; on the last page the next button is off and grey too.
    matrix.setDeactiveState(true);
    EXPECT_GT(qGray(inkOf(next)), 150);
    EXPECT_GT(qGray(inkOf(previous)), 150);
    matrix.setDeactiveState(false);
    EXPECT_LT(qGray(inkOf(next)), 128);
    next->click();
    next->click();
    EXPECT_EQ(matrix.activePage(), 4);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_GT(qGray(inkOf(next)), 150);
    EXPECT_NE(next->icon().cacheKey(), plain);
}

} // namespace

#include "UI/Properties/Panels/RKMatrixPageView.h"

#include <QAbstractButton>
#include <QApplication>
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

} // namespace

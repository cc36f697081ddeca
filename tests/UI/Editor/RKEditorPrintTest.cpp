// The canvas printed: drawn to a PDF page as Qt prints a widget, it carries the document and none of the
// grey around the canvas that the screen shows.
#include "EditorViewFixture.h"
#include "PdfContents.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using pdftest::PdfContents;
using pdftest::readPdf;
using pdftest::setsColour;

class RKEditorPrintTest : public RKEditorViewTest {
protected:
    // One page the size of the view, a point to a widget pixel.
    template <typename Draw> PdfContents print(const QString &name, Draw draw)
    {
        const QString path = mFolder.filePath(name);
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(view->size()), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        draw(painter);
        painter.end();
        return readPdf(path);
    }

    QTemporaryDir mFolder;
};

} // namespace

TEST_F(RKEditorPrintTest, APrintoutHasTheDocumentAndNoGreyAroundTheCanvas)
{
    ASSERT_TRUE(mFolder.isValid());
    controller.setImageScaleFactor(100);
    view->show();
    ASSERT_TRUE(view->imageTransform());
    const QColor grey = RKEditorView::backgroundColor();
    // The check sees the grey where a page is filled with it.
    EXPECT_TRUE(setsColour(
        print(QStringLiteral("grey.pdf"), [&](QPainter &painter) { painter.fillRect(view->rect(), grey); }),
        grey));

    const PdfContents printed =
        print(QStringLiteral("canvas.pdf"), [&](QPainter &painter) { view->render(&painter); });
    EXPECT_FALSE(printed.contents.isEmpty());
    EXPECT_FALSE(setsColour(printed, grey));
    // The document is on the page: its white picture, whole, and its red box.
    bool basePicture = false;
    bool redBox = false;
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
               std::abs(a.blue() - b.blue()) < 16;
    };
    for (const PdfContents::Picture &picture : printed.images) {
        int red = 0;
        for (int y = 0; y < picture.image.height(); ++y)
            for (int x = 0; x < picture.image.width(); ++x)
                red += near(picture.image.pixelColor(x, y), Qt::red) ? 1 : 0;
        // The 60 x 40 box, whether drawn as a picture of its own or filled on the page.
        redBox = redBox || std::abs(red - 60 * 40) < 300;
        if (picture.image.size() != QSize(400, 300))
            continue;
        bool white = true;
        for (const QPoint at : {QPoint(0, 0), QPoint(399, 299), QPoint(200, 150), QPoint(350, 50)})
            white = white && near(picture.image.pixelColor(at), Qt::white);
        basePicture = basePicture || (!picture.masked && white);
    }
    EXPECT_TRUE(basePicture);
    EXPECT_TRUE(redBox || setsColour(printed, Qt::red));

    // On the screen the grey is still there.
    const QImage screen = view->grab().toImage();
    EXPECT_EQ(screen.pixelColor(2, 2), grey);
}

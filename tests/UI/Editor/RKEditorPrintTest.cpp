// The canvas printed: drawn to a PDF page as Qt prints a widget, it carries the document and none of the
// grey around the canvas that the screen shows.
#include "EditorViewFixture.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// What a PDF file written by Qt holds: its pictures and its page contents, unpacked.
struct PdfContents {
    struct Picture {
        QImage image;
        // Drawn through a mask: its colours count only where the mask lets them through.
        bool masked = false;
    };
    QList<Picture> images;
    QList<QByteArray> contents;
};

PdfContents readPdf(const QString &path)
{
    QFile file(path);
    PdfContents found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QByteArray pdf = file.readAll();
    static const QRegularExpression streamStart(QStringLiteral("stream\\r?\\n"));
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        const qsizetype objectStart = pdf.lastIndexOf(" obj", at);
        const QByteArray dictionary = pdf.mid(objectStart, at - objectStart);
        qsizetype dataStart = at + 6;
        if (pdf.at(dataStart) == '\r')
            ++dataStart;
        ++dataStart;
        const qsizetype end = pdf.indexOf("endstream", dataStart);
        if (objectStart < 0 || end < 0)
            break;
        const QByteArray data = pdf.mid(dataStart, end - dataStart);
        at = end + 9;
        if (dictionary.contains("/DCTDecode")) {
            found.images.append({QImage::fromData(data, "JPEG"), dictionary.contains("/Mask ")});
            continue;
        }
        QByteArray unpacked = data;
        if (dictionary.contains("/FlateDecode")) {
            // qUncompress wants the size first; it grows its buffer when the guess is short.
            QByteArray sized(4, '\0');
            sized[0] = char(0x01);
            unpacked = qUncompress(sized + data);
        }
        if (dictionary.contains("/Subtype /Image")) {
            static const QRegularExpression width(QStringLiteral("/Width (\\d+)"));
            static const QRegularExpression height(QStringLiteral("/Height (\\d+)"));
            const int w = width.match(QString::fromLatin1(dictionary)).captured(1).toInt();
            const int h = height.match(QString::fromLatin1(dictionary)).captured(1).toInt();
            if (dictionary.contains("/DeviceRGB") && w > 0 && unpacked.size() >= qsizetype(w) * h * 3)
                found.images.append({QImage(reinterpret_cast<const uchar *>(unpacked.constData()), w, h,
                                            w * 3, QImage::Format_RGB888)
                                         .copy(),
                                     dictionary.contains("/Mask ")});
            continue;
        }
        found.contents.append(unpacked);
    }
    return found;
}

// Whether any fill or stroke colour set on the page is the colour (within the file's rounding).
bool setsColour(const PdfContents &pdf, QColor colour)
{
    for (const QByteArray &content : pdf.contents) {
        const QList<QByteArray> tokens = content.simplified().split(' ');
        for (qsizetype i = 3; i < tokens.size(); ++i) {
            const QByteArray &op = tokens.at(i);
            if (op != "scn" && op != "SCN" && op != "rg" && op != "RG" && op != "sc" && op != "SC")
                continue;
            bool ok[3] = {};
            const double r = tokens.at(i - 3).toDouble(&ok[0]);
            const double g = tokens.at(i - 2).toDouble(&ok[1]);
            const double b = tokens.at(i - 1).toDouble(&ok[2]);
            if (ok[0] && ok[1] && ok[2] && std::abs(r - colour.redF()) < 0.004 &&
                std::abs(g - colour.greenF()) < 0.004 && std::abs(b - colour.blueF()) < 0.004)
                return true;
        }
    }
    return false;
}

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

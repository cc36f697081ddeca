/*
 * Writes small pictures through RKImageExporter and reads the files back to check their type, size
 * and orientation, then inspects the buttons and labels of the export panel. Pictures come from
 * marked, targets lie in a temporary folder, and the reading goes through the platform's
 * ImageSource or the raw bytes. The exporter is used in two ways: a call on a QImage that carries
 * an orientation, and a call on a CIImage that carries none.
 */
#include "Document/RKImageExporter.h"
#include "Document/SavePanelExport.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

QImage marked(QSize size)
{
    // The pixels of a new QImage are undefined until it is filled. The fill has to come before the
    // red corner, which it would otherwise wipe out.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    image.setPixelColor(0, 0, Qt::red);
    return image;
}

// A file that cannot be opened gives an empty array, so the caller's type comparison fails instead
// of the test crashing.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RKImageExporterTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(mFolder.filePath(name)); }
    QTemporaryDir mFolder;
};

TEST_F(RKImageExporterTest, EveryExportFormatWritesAFileOfItsOwnType)
{
    // The clipboard and export settings' indexes, each written and read back by its content.
    for (int index = 0; index < 6; ++index) {
        const QString type = RKPreferenceUtility::getFileFormatForType(index);
        const QString extension = RKPreferenceUtility::getFileExtensionForType(index);
        SCOPED_TRACE(type.toStdString());
        const QUrl target = url(QStringLiteral("picture.") + extension);
        ASSERT_TRUE(RKImageExporter::exportWithType(marked({20, 10}), type, target, 0));
        // The type is recognised from the bytes, so a file with the right extension but the wrong
        // encoding fails.
        EXPECT_EQ(platform::imageTypeOfData(contentsOf(target.toLocalFile())), type);
        // The PDF is checked by its type alone, while the other formats must also open with the
        // original pixel size.
        if (type != platform::kImageTypePDF) {
            const auto source = platform::ImageSource::imageSourceWithPath(target.toLocalFile());
            ASSERT_TRUE(source);
            EXPECT_EQ(source->pixelSize(), QSize(20, 10));
        }
    }
    // Index 6 lies just past the loop and -1 below it. Both fall back to the document's own
    // format.
    EXPECT_EQ(RKPreferenceUtility::getFileFormatForType(6), QStringLiteral("ravik"));
    EXPECT_EQ(RKPreferenceUtility::getFileExtensionForType(-1), QStringLiteral("ravik"));
}

TEST_F(RKImageExporterTest, AnUnknownTypeOrANullPictureWritesNothing)
{
    EXPECT_FALSE(RKImageExporter::exportWithType(marked({4, 4}), QStringLiteral("public.unknown"),
                                                 url(QStringLiteral("a.x")), 0));
    // A false result is not enough: the target must not be left behind as an empty file either.
    EXPECT_FALSE(QFileInfo::exists(url(QStringLiteral("a.x")).toLocalFile()));
    EXPECT_FALSE(
        RKImageExporter::exportWithType(QImage(), platform::kImageTypePNG, url(QStringLiteral("b.png")), 0));
    EXPECT_FALSE(QFileInfo::exists(url(QStringLiteral("b.png")).toLocalFile()));
    EXPECT_FALSE(RKImageExporter().exportWithType(platform::CIImage(), platform::kImageTypePNG,
                                                  url(QStringLiteral("c.png"))));
}

TEST_F(RKImageExporterTest, EachExportCarriesItsOwnOrientationEvenWhenTheyRunAtOnce)
{
    // Two writers at once, one upright and one turned: neither takes the other's orientation.
    std::vector<std::thread> writers;
    // Both threads add to this counter, so it must be atomic. A successful export adds 1 and a
    // failed one adds 0.
    std::atomic<int> written{0};
    for (const int orientation : {0, 6}) {
        // The orientation is captured by value because the loop variable changes while the thread
        // runs. The rest is captured by reference and stays valid, since the threads are joined
        // below.
        writers.emplace_back([&, orientation] {
            for (int round = 0; round < 20; ++round) {
                const QUrl target = url(QStringLiteral("o%1-%2.png").arg(orientation).arg(round));
                written += RKImageExporter::exportWithType(marked({8, 4}), platform::kImageTypePNG, target,
                                                           orientation);
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    // Two writers with 20 rounds each make 40. Checked after the joins, when the count is final.
    ASSERT_EQ(written.load(), 40);
    for (int round = 0; round < 20; ++round) {
        const auto upright = platform::ImageSource::imageSourceWithPath(
            url(QStringLiteral("o0-%1.png").arg(round)).toLocalFile());
        const auto turned = platform::ImageSource::imageSourceWithPath(
            url(QStringLiteral("o6-%1.png").arg(round)).toLocalFile());
        ASSERT_TRUE(upright && turned);
        // Orientation 0 leaves the entry out of the file altogether, while 6 is stored as given.
        EXPECT_FALSE(upright->hasOrientation());
        EXPECT_EQ(turned->orientation(), 6);
    }
}

TEST_F(RKImageExporterTest, AFilterImageIsWrittenOverItsExtentWithoutAnOrientation)
{
    const platform::CIImage image = platform::CIImage::imageWithQImage(marked({30, 12}));
    ASSERT_TRUE(
        RKImageExporter().exportWithType(image, platform::kImageTypeJPEG, url(QStringLiteral("f.jpg"))));
    const auto source =
        platform::ImageSource::imageSourceWithPath(url(QStringLiteral("f.jpg")).toLocalFile());
    ASSERT_TRUE(source);
    // The size comes from the image's extent, here the full 30 by 12 of the picture it was made
    // from.
    EXPECT_EQ(source->pixelSize(), QSize(30, 12));
    EXPECT_FALSE(source->hasOrientation());
}

TEST(SavePanelExportTest, TheExportPanelReadsExportWhereASavePanelReadsSave)
{
    // The panel is handed over as a plain pointer, so the test takes ownership and deletes it.
    std::unique_ptr<QFileDialog> panel(SavePanelExport::exportPanel());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Export"));
    // Qt's own dialog is needed because a native one offers no child buttons to search or relabel.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->labelText(QFileDialog::FileName), QStringLiteral("Export:"));
    bool exportButton = false;
    for (const QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
        // The ampersand marks a keyboard shortcut in button text, so E&xport has to be compared as
        // Export. The text is a copy, so removing the mark leaves the button alone.
        EXPECT_NE(button->text().remove(u'&'), QStringLiteral("Save"));
        exportButton = exportButton || button->text().remove(u'&') == QStringLiteral("Export");
    }
    EXPECT_TRUE(exportButton);
}

} // namespace

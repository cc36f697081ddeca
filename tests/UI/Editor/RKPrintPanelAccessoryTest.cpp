// Printing the canvas: the scaling page of the print dialog, where the picture lands on the paper, and
// what a PDF printout holds.
#include "PdfContents.h"
#include "Platform/Printing/PrintOperation.h"
#include "UI/Editor/RKPrintPanelAcessoryController.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using platform::Pagination;
using platform::PrintInfo;
using platform::PrintOperation;

namespace {

// The print info the program prepares before the dialog opens.
std::shared_ptr<PrintInfo> preparedInfo()
{
    // A fresh object for each caller, because the tests and the accessory change it in place
    // through the shared pointer.
    auto info = std::make_shared<PrintInfo>();
    info->horizontalPagination = Pagination::Fit;
    info->verticalPagination = Pagination::Fit;
    // On A4 the margins leave 575.28 by 821.89 points to print on, the two numbers most expected
    // rectangles below come from.
    info->margins = QMarginsF(10, 10, 10, 10);
    info->horizontallyCentered = true;
    return info;
}

QImage redPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    return picture;
}

const QRectF kA4(0, 0, 595.28, 841.89); // points

} // namespace

TEST(PrintPanelAccessory, ScalingToFitIsChosenWhenTheDialogOpensAndNaturalSizeWritesAutomaticPagination)
{
    RKPrintPanelAcessoryController accessory;
    auto info = preparedInfo();
    // The accessory keeps working on this same object, so the clicks further down are checked by
    // reading info and not by asking for a result.
    accessory.setRepresentedObject(info);
    EXPECT_EQ(accessory.windowTitle(), QStringLiteral("Canvas Scaling"));
    EXPECT_EQ(accessory.selectedTag(), 1);
    EXPECT_EQ(accessory.localizedSummaryItems().first().value(QStringLiteral("description")).toString(),
              QStringLiteral("Scale canvas to fit paper size"));

    // The person picks the natural size, then fit again.
    auto *natural = accessory.findChild<QRadioButton *>(QStringLiteral("scaleType0"));
    auto *fit = accessory.findChild<QRadioButton *>(QStringLiteral("scaleType1"));
    ASSERT_TRUE(natural && fit);
    natural->click();
    EXPECT_EQ(info->horizontalPagination, Pagination::Automatic);
    EXPECT_EQ(info->verticalPagination, Pagination::Automatic);
    EXPECT_EQ(accessory.horizontalPagination(), 0);
    const QVariantMap summary = accessory.localizedSummaryItems().first();
    EXPECT_EQ(summary.value(QStringLiteral("name")).toString(), QStringLiteral("Canvas Scaling"));
    EXPECT_EQ(summary.value(QStringLiteral("description")).toString(), QStringLiteral("Natural pagination"));
    fit->click();
    EXPECT_EQ(info->horizontalPagination, Pagination::Fit);
    EXPECT_EQ(accessory.verticalPagination(), 1);
}

TEST(PrintOperation, TheCanvasFillsThePaperWidthOrHeightOrGoesOverPagesAtItsOwnSize)
{
    struct Case {
        const char *what;
        QSizeF canvas;
        Pagination pagination;
        QList<QRectF> placed; // per page, points from the paper's top-left corner
    };
    // The wide canvas is scaled by 575.28 / 400 = 1.4382, giving a height of 431.46. The tall one
    // is limited by height: 821.89 / 1200 times 300 is 205.4725. The small one keeps its size at x
    // = (595.28 - 100) / 2 = 247.64 and stays at the top margin, since centring is across. The
    // large one leaves 700 - 575.28 = 124.72 and 900 - 821.89 = 78.11 over, so it needs four
    // pages, across first and then down, and each piece starts at the margins.
    const QList<Case> cases{
        {"a wide canvas fitted fills the width",
         {400, 300},
         Pagination::Fit,
         {QRectF(10, 10, 575.28, 431.46)}},
        {"a tall canvas fitted fills the height, centred across",
         {300, 1200},
         Pagination::Fit,
         {QRectF((595.28 - 205.4725) / 2, 10, 205.4725, 821.89)}},
        {"a small canvas at its own size stays small, centred across",
         {100, 50},
         Pagination::Automatic,
         {QRectF(247.64, 10, 100, 50)}},
        {"a large canvas at its own size goes over pages",
         {700, 900},
         Pagination::Automatic,
         {QRectF(10, 10, 575.28, 821.89), QRectF(10, 10, 124.72, 821.89), QRectF(10, 10, 575.28, 78.11),
          QRectF(10, 10, 124.72, 78.11)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto info = preparedInfo();
        info->horizontalPagination = c.pagination;
        info->verticalPagination = c.pagination;
        // The picture is 10 by 10 in every case, so the placement has to follow the canvas size
        // passed beside it and not the pixels.
        const PrintOperation operation(redPicture(10, 10), c.canvas, info);
        const QList<PrintOperation::Page> pages = operation.pagesForPaper(kA4);
        // The loop indexes both lists, so a differing number of pages must end the test here.
        ASSERT_EQ(pages.size(), c.placed.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            EXPECT_NEAR(pages[i].placed.x(), c.placed[i].x(), 0.01) << i;
            EXPECT_NEAR(pages[i].placed.y(), c.placed[i].y(), 0.01) << i;
            EXPECT_NEAR(pages[i].placed.width(), c.placed[i].width(), 0.01) << i;
            EXPECT_NEAR(pages[i].placed.height(), c.placed[i].height(), 0.01) << i;
        }
    }
}

TEST(PrintOperation, APrintoutToPdfHasThePicturesPagesInRed)
{
    QTemporaryDir folder;
    struct Case {
        Pagination pagination;
        int pages;
    };
    // The 700 by 900 canvas is the large one of the placement test: one page when fitted, two
    // across by two down at its own size.
    for (const Case c : {Case{Pagination::Fit, 1}, Case{Pagination::Automatic, 4}}) {
        SCOPED_TRACE(int(c.pagination));
        // The pagination value is part of the name, so the second printout does not overwrite the
        // first.
        const QString path = folder.filePath(QStringLiteral("printout%1.pdf").arg(int(c.pagination)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        auto info = preparedInfo();
        info->horizontalPagination = c.pagination;
        info->verticalPagination = c.pagination;
        const PrintOperation operation(redPicture(700, 900), QSizeF(700, 900), info);
        ASSERT_TRUE(operation.printTo(printer));
        EXPECT_EQ(pdftest::pageCount(path), c.pages);
        const pdftest::PdfContents printed = pdftest::readPdf(path);
        // Calling first() on an empty list is not allowed, hence the fatal check.
        ASSERT_FALSE(printed.images.isEmpty());
        const QImage &picture = printed.images.first().image;
        const QColor middle = picture.pixel(picture.width() / 2, picture.height() / 2);
        // The bounds leave some room for small colour shifts from the way the picture is encoded
        // in the PDF.
        EXPECT_GT(middle.red(), 240);
        EXPECT_LT(middle.green() + middle.blue(), 20);
    }
}

TEST(PrintOperation, TheDialogCarriesTheScalingPageAndACancelPrintsNothing)
{
    QWidget window;
    window.show();
    auto info = preparedInfo();
    PrintOperation operation(redPicture(40, 30), QSizeF(40, 30), info);
    auto *accessory = new RKPrintPanelAcessoryController;
    accessory->setRepresentedObject(info);
    bool finished = false;
    // These start as the opposite of what a cancel must report, so the checks fail if the handler
    // does not run.
    bool printed = true;
    bool cancelled = false;
    // The call returns while the dialog is still open, which is how the test can look at the
    // dialog and reject it. The variables captured by reference have to last until the handler has
    // run.
    operation.runWithDialog(&window, {accessory}, [&](bool didPrint, bool didCancel) {
        finished = true;
        printed = didPrint;
        cancelled = didCancel;
    });
    auto *dialog = window.findChild<QPrintDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The accessory was made with new and is not deleted here. It is found among the dialog's
    // children, and Qt destroys children with their parent.
    EXPECT_EQ(dialog->findChild<RKPrintPanelAcessoryController *>(), accessory);
    dialog->reject();
    testsupport::spinUntil([&] { return finished; });
    EXPECT_FALSE(printed);
    EXPECT_TRUE(cancelled);
}

#include "Platform/Printing/PrintOperation.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace platform {

PrintOperation::PrintOperation(QImage image, QSizeF viewSize, std::shared_ptr<PrintInfo> info)
    : mImage(std::move(image)), mViewSize(viewSize),
      mInfo(info ? std::move(info) : std::make_shared<PrintInfo>())
{
}

QList<PrintOperation::Page> PrintOperation::pagesForPaper(const QRectF &paper) const
{
    QList<Page> pages;
    const QRectF printable = paper.marginsRemoved(mInfo->margins);
    if (mViewSize.isEmpty() || printable.isEmpty())
        return pages;
    // Fitting in either direction scales the whole view, by the smaller factor of those asked for.
    double scale = 1.0;
    bool fitted = false;
    const auto fit = [&](double factor) {
        scale = fitted ? std::min(scale, factor) : factor;
        fitted = true;
    };
    if (mInfo->horizontalPagination == Pagination::Fit)
        fit(printable.width() / mViewSize.width());
    if (mInfo->verticalPagination == Pagination::Fit)
        fit(printable.height() / mViewSize.height());
    const QSizeF scaled = mViewSize * scale;
    // What does not fit goes onto further pages unless it is clipped; a few points of rounding do not
    // make a page of their own.
    const auto count = [](double length, double page, Pagination pagination) {
        if (pagination != Pagination::Automatic)
            return 1;
        return std::max(1, int(std::ceil(length / page - 1e-6)));
    };
    const int columns = count(scaled.width(), printable.width(), mInfo->horizontalPagination);
    const int rows = count(scaled.height(), printable.height(), mInfo->verticalPagination);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRectF tile(column * printable.width(), row * printable.height(),
                              std::min(printable.width(), scaled.width() - column * printable.width()),
                              std::min(printable.height(), scaled.height() - row * printable.height()));
            QPointF origin = printable.topLeft();
            if (mInfo->horizontallyCentered && columns == 1)
                origin.rx() += (printable.width() - tile.width()) / 2;
            if (mInfo->verticallyCentered && rows == 1)
                origin.ry() += (printable.height() - tile.height()) / 2;
            pages.append({QRectF(origin, tile.size()), QRectF(tile.topLeft() / scale, tile.size() / scale)});
        }
    }
    return pages;
}

bool PrintOperation::printTo(QPrinter &printer) const
{
    printer.setPageOrientation(mInfo->orientation);
    printer.setFullPage(true);
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Point);
    const QList<Page> pages = pagesForPaper(QRectF(QPointF(0, 0), paper.size()));
    if (pages.isEmpty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Work in points from the paper's corner whatever the printer's resolution.
    const double toDevice = printer.resolution() / 72.0;
    const QSizeF imageScale(mImage.width() / mViewSize.width(), mImage.height() / mViewSize.height());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage())
            return false;
        painter.resetTransform();
        painter.scale(toDevice, toDevice);
        const Page &page = pages[i];
        const QRectF source(page.shown.x() * imageScale.width(), page.shown.y() * imageScale.height(),
                            page.shown.width() * imageScale.width(),
                            page.shown.height() * imageScale.height());
        painter.drawImage(page.placed, mImage, source);
    }
    return painter.end();
}

void PrintOperation::runWithDialog(QWidget *window, const QList<QWidget *> &accessories,
                                   std::function<void(bool printed, bool cancelled)> done)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageOrientation(mInfo->orientation);
    // The dialog of the print before goes when a new one opens; the last one goes with its window. Deleting
    // a closed print dialog at once took the program down with the key events still on their way to it.
    static QPointer<QPrintDialog> previous;
    if (previous)
        previous->deleteLater();
    auto *dialog = new QPrintDialog(printer.get(), window);
    previous = dialog;
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setOptionTabs(accessories);
    const PrintOperation operation = *this;
    QObject::connect(dialog, &QDialog::finished, dialog, [operation, printer, done](int result) {
        const bool cancelled = result != QDialog::Accepted;
        const bool printed = !cancelled && operation.printTo(*printer);
        if (done)
            done(printed, cancelled);
    });
    dialog->open();
}

} // namespace platform

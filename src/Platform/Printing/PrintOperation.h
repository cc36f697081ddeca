#pragma once

#include "Platform/Printing/PrintInfo.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace platform {

// Prints a picture shown at a size in points (a view of that size showing it) as the print info says:
// fitted into the paper inside the margins, or at its own size over as many pages as it takes.
class PrintOperation {
public:
    PrintOperation(QImage image, QSizeF viewSize, std::shared_ptr<PrintInfo> info);

    std::shared_ptr<PrintInfo> printInfo() const { return mInfo; }
    // Where the view lands on each page, in points from the paper's top-left corner, and the part of the
    // view (in view points, y down) that page shows.
    struct Page {
        QRectF placed;
        QRectF shown;
    };
    QList<Page> pagesForPaper(const QRectF &paper) const;
    // Prints onto the printer's pages; answers whether every page was printed.
    bool printTo(QPrinter &printer) const;
    // Opens the print dialog over the window, with the accessories as pages of its own (the dialog takes
    // them), and prints when the person confirms; done says whether it printed or was cancelled.
    void runWithDialog(QWidget *window, const QList<QWidget *> &accessories,
                       std::function<void(bool printed, bool cancelled)> done);

private:
    QImage mImage;
    QSizeF mViewSize;
    std::shared_ptr<PrintInfo> mInfo;
};

} // namespace platform

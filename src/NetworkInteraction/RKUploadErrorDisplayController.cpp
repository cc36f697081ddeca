/*
 * Fills the inherited error window with texts for one site and answers the contents of its cells
 * on request. The site must be set before rows are read, because each reason is worded for the
 * stored site identifier. Showing the window then attaches it to a parent, sizes it to its texts
 * and opens it without blocking the caller.
 */
#include "NetworkInteraction/RKUploadErrorDisplayController.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <algorithm>

RKUploadErrorDisplayController::RKUploadErrorDisplayController(QObject *parent)
    : RKPublishErrorDisplayController(parent)
{
    mErrorDetailsWindow->setWindowTitle(platform::localized(QStringLiteral("Publish error window title")));
}

void RKUploadErrorDisplayController::initializeErrorDisplayWindowForSite(const QString &siteId)
{
    mSiteId = siteId;
    const QString name = RKPublishUtility::siteNameForSite(siteId);
    const QString type = RKPublishUtility::documentTypeSupprotedForSite(siteId);
    // The type fills %1 and the name fills both %2 and %3. The several-argument form of arg
    // replaces them in one pass, so a percent sign inside a name is not expanded.
    customizeErrorTitlestring(
        platform::localized(QStringLiteral("Publish error title")).arg(type, name, name));
    customizeErrorBodyString(platform::localized(QStringLiteral("Publish error body")).arg(type, name));
    updateProblemCount();
}

void RKUploadErrorDisplayController::displayErrorDisplaySheetForWindow(QWidget *window)
{
    if (window) {
        // The error window may still be a child of this window from an earlier showing, so it is
        // left out of the closing.
        for (QDialog *sheet : window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
            if (sheet->isVisible() && sheet != mErrorDetailsWindow)
                sheet->done(QDialog::Rejected);
        // The flags are passed on because setParent with a parent alone would clear them and embed
        // the dialog as a plain child widget.
        mErrorDetailsWindow->setParent(window, mErrorDetailsWindow->windowFlags());
    }
    mErrorDetailsWindow->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Tall enough for the wrapped heading and explanation at the window's width.
    if (QLayout *layout = mErrorDetailsWindow->layout()) {
        layout->activate();
        const int width = mErrorDetailsWindow->width();
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : mErrorDetailsWindow->sizeHint().height();
        // Grows but never shrinks: with a window 260 high, texts needing 300 make it 300, while
        // texts needing 200 leave it at 260.
        mErrorDetailsWindow->resize(width, std::max(height, mErrorDetailsWindow->height()));
    }
    connect(mErrorDetailsWindow, &QDialog::finished, this, [this] { mErrorDetailsWindow->hide(); });
    mErrorDetailsWindow->open();
}

QString RKUploadErrorDisplayController::descriptionOfRow(int row) const
{
    // A row outside the array gives an empty text, so a view asking with a stale row gets a blank
    // cell.
    if (row < 0 || row >= mErrorDetailsArray.size())
        return {};
    const QVariantMap details = mErrorDetailsArray.at(row).toMap();
    QString message;
    RKErrorUtility::setUploadErrorMessage(message, details.value(kErrorDetails).value<platform::Error>(),
                                          mSiteId);
    const QString title = details.value(kFailedDocTitle).toString();
    // An entry without a document title shows the reason alone, without empty quotation marks.
    if (title.isEmpty())
        return message;
    return QStringLiteral("\"%1\" %2 %3")
        .arg(title, platform::localized(QStringLiteral("Common string")), message);
}

QVariant RKUploadErrorDisplayController::objectValue(const QString &columnIdentifier, int row) const
{
    if (columnIdentifier == QLatin1String("Description"))
        return descriptionOfRow(row);
    if (columnIdentifier == QLatin1String("Icon"))
        return QVariant::fromValue(alertImage());
    // An unknown column gets an invalid variant, which shows nothing.
    return {};
}

QIcon RKUploadErrorDisplayController::alertImage()
{
    // "Alerts.tif": a warning sign, drawn here.
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("Alerts.tif"), {});
    if (!path.isEmpty())
        return QIcon(path);
    QPixmap sign(18, 18);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 80, 0), 1.2));
    painter.setBrush(QColor(250, 200, 40));
    painter.drawPolygon(QPolygonF({QPointF(9, 1.5), QPointF(16.5, 16), QPointF(1.5, 16)}));
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 6.5), QPointF(9, 11));
    // With the round cap and a width of 2, a single point becomes the dot of the exclamation mark.
    painter.drawPoint(QPointF(9, 13.7));
    return QIcon(sign);
}

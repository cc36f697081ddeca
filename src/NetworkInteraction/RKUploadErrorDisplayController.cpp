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
    customizeErrorTitlestring(
        platform::localized(QStringLiteral("Publish error title")).arg(type, name, name));
    customizeErrorBodyString(platform::localized(QStringLiteral("Publish error body")).arg(type, name));
    updateProblemCount();
}

void RKUploadErrorDisplayController::displayErrorDisplaySheetForWindow(QWidget *window)
{
    if (window) {
        for (QDialog *sheet : window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
            if (sheet->isVisible() && sheet != mErrorDetailsWindow)
                sheet->done(QDialog::Rejected);
        mErrorDetailsWindow->setParent(window, mErrorDetailsWindow->windowFlags());
    }
    mErrorDetailsWindow->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Tall enough for the wrapped heading and explanation at the window's width.
    if (QLayout *layout = mErrorDetailsWindow->layout()) {
        layout->activate();
        const int width = mErrorDetailsWindow->width();
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : mErrorDetailsWindow->sizeHint().height();
        mErrorDetailsWindow->resize(width, std::max(height, mErrorDetailsWindow->height()));
    }
    connect(mErrorDetailsWindow, &QDialog::finished, this, [this] { mErrorDetailsWindow->hide(); });
    mErrorDetailsWindow->open();
}

QString RKUploadErrorDisplayController::descriptionOfRow(int row) const
{
    if (row < 0 || row >= mErrorDetailsArray.size())
        return {};
    const QVariantMap details = mErrorDetailsArray.at(row).toMap();
    QString message;
    RKErrorUtility::setUploadErrorMessage(message, details.value(kErrorDetails).value<platform::Error>(),
                                          mSiteId);
    const QString title = details.value(kFailedDocTitle).toString();
    if (title.isEmpty())
        return message;
    return QStringLiteral("\"%1\" %2 %3")
        .arg(title, platform::localized(QStringLiteral("Common string")), message);
}

QVariant RKUploadErrorDisplayController::objectValue(const QString &columnIdentifier, int row) const
{
    if (columnIdentifier == QLatin1String("Description"))
        return descriptionOfRow(row);
    return {};
}

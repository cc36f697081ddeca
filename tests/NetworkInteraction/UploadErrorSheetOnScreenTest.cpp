// The sheet of a partly failed upload over a window on an X server with a window manager: it opens tall
// enough for its wrapped heading and explanation, nothing of it lies over another part or outside it, and
// its disclosure button, clicked as a person does, shows the list (a warning sign beside each line's text)
// below them with the top edge in place.
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKUploadErrorDisplayController.h"
#include "Platform/Foundation/Error.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QTableView>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::childFailure;

// Where each shown part lies, in the sheet's own coordinates, from the top down.
QList<std::pair<QString, QRect>> partsOf(const RKUploadErrorDisplayController &sheet)
{
    QList<std::pair<QString, QRect>> parts;
    const QList<std::pair<const char *, QWidget *>> widgets = {
        {"heading", sheet.errorTitleView()},
        {"explanation", sheet.errorBodyView()},
        {"count", sheet.totalNumberOfProblemsString()},
        {"disclosure button", sheet.tableDisclosureButton()},
        {"list", sheet.errorDetailsTableView()}};
    for (const auto &[name, widget] : widgets)
        if (widget->isVisible())
            parts.append({QString::fromLatin1(name),
                          QRect(widget->mapTo(sheet.errorDetailsWindow(), QPoint()), widget->size())});
    std::sort(parts.begin(), parts.end(),
              [](const auto &a, const auto &b) { return a.second.top() < b.second.top(); });
    return parts;
}

// Empty when every text has the height its lines need and no part lies over the next or outside the sheet.
QString layoutFault(const RKUploadErrorDisplayController &sheet)
{
    for (QLabel *label : {sheet.errorTitleView(), sheet.errorBodyView(), sheet.totalNumberOfProblemsString()})
        if (label->height() < label->heightForWidth(label->width()))
            return QStringLiteral("\"%1\" has %2 of the %3 points its lines need")
                .arg(label->text())
                .arg(label->height())
                .arg(label->heightForWidth(label->width()));
    const QRect inside = sheet.errorDetailsWindow()->rect();
    const QList<std::pair<QString, QRect>> parts = partsOf(sheet);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!inside.contains(parts.at(i).second))
            return QStringLiteral("the %1 lies outside the sheet").arg(parts.at(i).first);
        if (i > 0 && parts.at(i).second.top() <= parts.at(i - 1).second.bottom())
            return QStringLiteral("the %1 lies over the %2").arg(parts.at(i).first, parts.at(i - 1).first);
    }
    return {};
}

int errorSheetHoldsItsText()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QMainWindow window;
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return childFailure("the window never became the active window");

    RKUploadErrorDisplayController sheet;
    QVariantList rows;
    for (const char *title : {"Harbour at dusk", "Quarterly figures"})
        rows.append(QVariantMap{
            {kErrorDetails, QVariant::fromValue(platform::Error::withDescription(
                                QStringLiteral("GoogleDriveError"), 403, QStringLiteral("Refused")))},
            {kFailedDocTitle, QString::fromLatin1(title)}});
    sheet.setErrorDetailsArray(rows);
    // The longest names of the table: the heading and explanation wrap onto further lines.
    sheet.initializeErrorDisplayWindowForSite(kGoogleDriveSiteId);
    sheet.displayErrorDisplaySheetForWindow(&window);
    QDialog *dialog = sheet.errorDetailsWindow();
    if (!testsupport::spinUntil(
            [&] {
                return dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed();
            },
            20000))
        return childFailure("the sheet never came on the screen");
    if (sheet.errorTitleView()->heightForWidth(sheet.errorTitleView()->width()) <=
        sheet.errorTitleView()->fontMetrics().height() * 3 / 2)
        return childFailure("the heading \"%s\" fits one line: the case shows nothing",
                            qPrintable(sheet.errorTitleView()->text()));
    if (const QString fault = layoutFault(sheet); !fault.isEmpty())
        return childFailure("as opened: %s", qPrintable(fault));

    // The list, shown and hidden again by clicks on the disclosure button; the top edge stays.
    const int top = dialog->geometry().top();
    for (const bool shown : {true, false, true}) {
        QToolButton *disclosure = sheet.tableDisclosureButton();
        const QPoint at = disclosure->mapToGlobal(disclosure->rect().center());
        testsupport::movePointerUntilArrived(display, at);
        testsupport::pressPointerUntilArrived(display, true);
        testsupport::pressPointerUntilArrived(display, false);
        if (!testsupport::spinUntil([&] { return sheet.errorDetailsTableView()->isVisible() == shown; }))
            return childFailure("the click did not %s the list", shown ? "show" : "hide");
        // The window manager takes the new height in its time.
        QString fault;
        if (!testsupport::spinUntil([&] { return (fault = layoutFault(sheet)).isEmpty(); }, 10000))
            return childFailure("with the list %s: %s", shown ? "shown" : "hidden", qPrintable(fault));
        if (dialog->geometry().top() != top)
            return childFailure("the sheet's top moved from %d to %d", top, dialog->geometry().top());
    }
    // Each line of the list has its warning sign beside its text.
    const QAbstractItemModel *list = sheet.errorDetailsTableView()->model();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull() ||
            !list->index(row, 1).data(Qt::DecorationRole).isNull() ||
            !list->index(row, 1).data().toString().startsWith(u'"'))
            return childFailure("line %d of the list has no sign beside its text", row);
    std::printf("the sheet holds its texts and its list\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("upload-error-sheet"), errorSheetHoldsItsText);

} // namespace

TEST(UploadErrorSheetOnScreen, OpensTallEnoughForItsTextsAndGrowsDownForItsList)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("upload-error-sheet"), 120000);
}

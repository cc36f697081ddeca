/*
 * Shows the progress of library work in a modal sheet, from the first report to the last. Putting
 * the sheet up sets the range and the first value, and each report then adds a step until the bar
 * reaches its maximum and the sheet is taken down. The bar holds whole numbers scaled by kScale,
 * so a lone document can creep forward in fractions on a timer. The first failure of a run is
 * remembered and handed over when a report closes the sheet. Cancelling stops the organizer's
 * import and closes the sheet as well.
 */
#include "Library/Views/RKBrowserProgress.h"

#include "Document/RKDocumentKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKOrganizeErrorHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kProgressCountKey = QStringLiteral("kProgressCount");
const QString kBuildProgressTypeKey = QStringLiteral("BuildProgressType");
} // namespace

// The organizer asks this to stop an import it cannot go on with.
class RKBrowserProgressCallback : public RKImportCallback {
public:
    // Holds a guarded pointer, so the callback left with the organizer does not keep the progress
    // object alive or dangle after it.
    explicit RKBrowserProgressCallback(QPointer<RKBrowserProgress> progress) : mProgress(std::move(progress))
    {
    }
    void stopImporting(RKOrganizerHandler *) override
    {
        // The pointer is tested inside the passed function, on the main thread, since the object
        // may be gone by the time it runs.
        platform::onMainThread([progress = mProgress] {
            if (progress)
                progress->stopImporting();
        });
    }

private:
    QPointer<RKBrowserProgress> mProgress;
};

RKBrowserProgress::RKBrowserProgress(RKOrganizerHandler *organizer, QWidget *window, QObject *parent)
    : QObject(parent), mOrganizer(organizer), mWindow(window)
{
}

// The shared flag is cleared first: a report still waiting for the main thread holds a copy of it
// and then leaves this object alone.
RKBrowserProgress::~RKBrowserProgress()
{
    *mAlive = false;
    // The sheet's parent is the window, not this object, so it would otherwise outlive its owner.
    delete mSheet;
}

// Gives a key for the localized text, not the text itself. A type without a case of its own is
// labelled as copying.
QString RKBrowserProgress::labelKeyForType(int type)
{
    switch (type) {
    case kImport:
        return QStringLiteral("IMPORTING");
    case kExport:
        return QStringLiteral("EXPORTING");
    case kAddImage:
        return QStringLiteral("Adding image");
    case kDatabaseBuild:
        return QStringLiteral("Building database");
    case kCopy:
        return QStringLiteral("COPY_MESSAGE_STRING");
    case kPaste:
        return QStringLiteral("PASTE_MESSAGE_STRING");
    case kCut:
        return QStringLiteral("DELETE_MESSAGE_STRING");
    case kPackageLibrary:
        return QStringLiteral("PACKAGING_LIBRARY_STRING");
    default:
        return QStringLiteral("COPYING");
    }
}

void RKBrowserProgress::build()
{
    // Built once and used again for later runs. Until then the widgets are missing, which is why
    // the getters and the progress methods test for them.
    if (mSheet)
        return;
    mSheet = new QDialog(mWindow);
    mSheet->setObjectName(QStringLiteral("libraryProgressSheet"));
    mSheet->setWindowModality(mWindow ? Qt::WindowModal : Qt::ApplicationModal);
    mSheet->setMinimumWidth(380);
    auto *layout = new QVBoxLayout(mSheet);
    mProgressCountDisplayTextField = new QLabel(mSheet);
    mProgressIndicator = new QProgressBar(mSheet);
    mProgressIndicator->setTextVisible(false);
    mProgressCancelButton = new QPushButton(platform::localized(QStringLiteral("Cancel")), mSheet);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mProgressCancelButton);
    layout->addWidget(mProgressCountDisplayTextField);
    layout->addWidget(mProgressIndicator);
    layout->addLayout(buttons);
    connect(mProgressCancelButton, &QPushButton::clicked, this, [this] { stopImporting(); });
    // Escape or the window's close must not leave a run without its sheet's state.
    mSheet->setWindowFlag(Qt::WindowCloseButtonHint, false);
    connect(mSheet, &QDialog::rejected, this, [this] {
        if (mProgressCancelButton->isVisible())
            stopImporting();
        else if (mSheet && value() < maximum())
            mSheet->open();
    });
}

void RKBrowserProgress::setValue(double value)
{
    // Rounded to the nearest scaled step, as truncation could lose a small step to floating-point
    // error. Callers must have built the sheet.
    mProgressIndicator->setValue(int(std::lround(value * kScale)));
}

double RKBrowserProgress::value() const
{
    return mProgressIndicator ? double(mProgressIndicator->value()) / kScale : 0;
}

double RKBrowserProgress::maximum() const
{
    return mProgressIndicator ? double(mProgressIndicator->maximum()) / kScale : 0;
}

QString RKBrowserProgress::labelText() const
{
    return mProgressCountDisplayTextField ? mProgressCountDisplayTextField->text() : QString();
}

bool RKBrowserProgress::isCancelVisible() const
{
    // Asks whether the button itself was hidden, which stays answerable while the sheet is not on
    // screen. isVisible would then be false in every case.
    return mProgressCancelButton && !mProgressCancelButton->isHidden();
}

bool RKBrowserProgress::isSheetVisible() const
{
    return mSheet && mSheet->isVisible();
}

void RKBrowserProgress::putUpProgressBarSheet(double minimum, double maximum, double current, int type)
{
    build();
    if (mOrganizer)
        mOrganizer->setCallback(std::make_shared<RKBrowserProgressCallback>(this));
    // A new run must not inherit the failure of the one before it.
    mFirstError = 0;
    mProgressIndicator->setMinimum(int(std::lround(minimum * kScale)));
    // The end lies one above the count, so the last item can be shown as being worked on before
    // the bar is full. Three items give a range of 0 to 4: the value 3 shows the third, and the
    // step to 4 ends the run.
    mProgressIndicator->setMaximum(int(std::lround((maximum + 1) * kScale)));
    setValue(current);
    // Only an import can be stopped through the organizer, so other work offers no button.
    mProgressCancelButton->setVisible(type == kImport);
    // The window manager's title bar names the work too.
    mSheet->setWindowTitle(platform::localized(labelKeyForType(type)).trimmed());
    updateProgressString(type);
    // open returns at once, so the work goes on while the sheet blocks input to its window. A
    // sheet already up is simply used again with the new range.
    if (!mSheet->isVisible())
        mSheet->open();
}

void RKBrowserProgress::updateProgressString(int type)
{
    if (!mProgressIndicator)
        return;
    // Takes back the one that was added to the maximum. The value is cut to a whole number, so a
    // lone document that has crept to 1.7 still reads as number 1.
    const int total = int(maximum()) - 1;
    const QString count = platform::localized(total == 1 ? QStringLiteral("SINGLE_FILE_COPY")
                                                         : QStringLiteral("MULTIPLE_FILE_COPY"))
                              .arg(int(value()))
                              .arg(total);
    mProgressCountDisplayTextField->setText(platform::localized(labelKeyForType(type)) + count);
}

void RKBrowserProgress::incrementProgress(int type)
{
    if (!mProgressIndicator)
        return;
    // A single document is finished by its one report, whatever fraction the timer has reached, so
    // the bar jumps to the end.
    if (mData.size() == 1)
        setValue(maximum());
    else
        setValue(value() + 1);
    if (value() < maximum()) {
        updateProgressString(type);
        return;
    }
    endSheet();
}

void RKBrowserProgress::endSheet()
{
    // Clearing the pointer lets startSingleFileProgress make a new timer for the next run, as it
    // does nothing while one is set.
    if (mTimer) {
        mTimer->stop();
        mTimer->deleteLater();
        mTimer = nullptr;
    }
    // Otherwise a leftover single entry would make the first report of the next run end it.
    mData.clear();
    if (mSheet && mSheet->isVisible()) {
        // Keeps done from sending finished and accepted, so a run's own end does not look like an
        // answer given in the sheet.
        mSheet->blockSignals(true);
        mSheet->done(QDialog::Accepted);
        mSheet->blockSignals(false);
    }
}

void RKBrowserProgress::startSingleFileProgress()
{
    if (mTimer)
        return;
    mTimer = new QTimer(this);
    connect(mTimer, &QTimer::timeout, this, &RKBrowserProgress::updateProgressForSingleDoc);
    mTimer->start(1000);
}

void RKBrowserProgress::updateProgressForSingleDoc()
{
    if (mData.size() != 1 || !mProgressIndicator)
        return;
    // Called once a second. With a maximum of 2 and a start at 1, the value climbs by tenths to
    // about 1.9 and then by hundredths, stopping short of 2. The full bar is left to
    // incrementProgress, which also takes the sheet down.
    if (value() < maximum() - 0.1)
        setValue(value() + 0.1);
    else if (value() + 0.01 < maximum())
        setValue(value() + 0.01);
}

void RKBrowserProgress::updateProgressWithInfo(const QVariantMap &info)
{
    const int type = info.value(KProgressType).toInt();
    // Must be read before the step below, which may close the sheet. Up before and down after
    // marks the report that ended the run.
    const bool wasUp = isSheetVisible();
    const int error = info.value(kDatabaseErrorState, 0).toInt();
    // Only the first failure of a run is told; later successes must not hide it.
    if (mFirstError == 0 && !RKOrganizeErrorHandler::isSuccess(error))
        mFirstError = error;
    incrementProgress(type);
    // These kinds of work move the bar but do not announce their end through mRunEnded.
    if (type == kExport || type == kAddImage || type == kDatabaseBuild)
        return;
    // Gets the first failure, or 0 when there was none, with the info of the last report. After a
    // cancel the sheet is already down, so late reports do not call it.
    if (wasUp && !isSheetVisible() && mRunEnded)
        mRunEnded(mFirstError, info);
}

void RKBrowserProgress::databaseBuildProgressType(int stage, int count, int progressType)
{
    const QVariantMap record{
        {KProgressType, progressType}, {kProgressCountKey, count}, {kBuildProgressTypeKey, stage}};
    // The flag is captured by value beside this, and must be tested before any member is touched.
    platform::onMainThread([this, alive = mAlive, record] {
        if (*alive)
            updateProgressInMainThread(record);
    });
}

void RKBrowserProgress::updateProgressInMainThread(const QVariantMap &record)
{
    const int type = record.value(KProgressType).toInt();
    // Stage 0 opens the sheet at 0 and then falls through to the step below. With a count of 3
    // that report shows 1 of 3, and three more bring the value to 4 and close the sheet.
    if (record.value(kBuildProgressTypeKey).toInt() == 0)
        putUpProgressBarSheet(0, record.value(kProgressCountKey).toDouble(), 0, type);
    incrementProgress(type);
}

void RKBrowserProgress::stopImporting()
{
    // Reached from the button and from the organizer's callback alike. The sheet comes down even
    // without an organizer, and mRunEnded is not called.
    if (mOrganizer)
        mOrganizer->stopImportAction();
    endSheet();
}

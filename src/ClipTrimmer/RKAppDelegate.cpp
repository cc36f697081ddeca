/*
 * Carries one trim request from its arrival over IPC to its single reply. An incoming call is put
 * off to the event loop, the movie loads asynchronously, and the controls open once it is ready;
 * confirming then fetches a document and a destination path from the main application, exports the
 * range and replies. Three members tie the steps together: mReplyPending lets one reply out per
 * request, mCanHideWindow keeps trim() from running before the movie is loaded, and the identity
 * of mMovie tells a late callback that its request has been replaced.
 */
#include "ClipTrimmer/RKAppDelegate.h"

#include "ClipTrimmer/RKMovieTrimXPCProtocols.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"
#include "UI/Editor/RKAVPlayerView.h"
#include "UI/Editor/RKMovie.h"
#include "UI/Editor/RKVideoExportHandler.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTrimmer, "ravik.cliptrimmer")

namespace {

// A window that tells its owner when it closes, whoever closes it.
class TrimWindow : public QDialog {
public:
    explicit TrimWindow(RKAppDelegate *owner) : mOwner(owner) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The reply goes out here first. QDialog's own handler then calls reject() on a visible
        // dialog, which ends in cancelTrimming(); its second reply stops at mReplyPending.
        mOwner->windowWillClose();
        QDialog::closeEvent(event);
    }
    // Escape cancels the trim, as the Cancel button does.
    void reject() override { mOwner->cancelTrimming(); }

private:
    RKAppDelegate *mOwner;
};

} // namespace

RKAppDelegate::RKAppDelegate() = default;

RKAppDelegate::~RKAppDelegate()
{
    // The window has no parent, so it is deleted here, and its layouts, fields, buttons and player
    // view go with it as children.
    delete mWindow;
}

bool RKAppDelegate::applicationDidFinishLaunching()
{
    // Built before the name is registered, so a request finds the widgets it fills, and main() can
    // attach its quit action to the window.
    buildWindow();
    auto root = std::make_shared<platform::IpcExportedObject>();
    QPointer<RKAppDelegate> self(this);
    // Answered at once; the trim's result is a call of its own later.
    root->addOperation(kBeginTrimmingForMovieBookmark, 1, [self](const QVariantList &arguments) {
        // With no argument, value(0) gives an invalid variant and so an empty path, which ends in
        // the "not found" refusal like a path that is no file.
        const QString movie = arguments.value(0).toString();
        QTimer::singleShot(0, self, [self, movie] { self->beginTrimmingForMovieBookmark(movie); });
        return QVariant(true);
    });
    platform::Error error;
    mServer = platform::IpcServer::registerName(kClipTrimmerServiceName, root, &error);
    if (!mServer) {
        qCWarning(lcTrimmer).noquote() << "the name cannot be registered:" << error.localizedDescription();
        return false;
    }
    connect(mServer.get(), &platform::IpcServer::connectionAccepted, this,
            [this](const std::shared_ptr<platform::IpcConnection> &connection) {
                // The latest connection is the main application's.
                connection->setProtocol(kMovieTrimXPCHandlerProtocol);
                // Replies and document requests use whichever connection is stored at that moment,
                // so a request still open when a new connection arrives is answered over the new
                // one.
                mCurrentXPCConnection = connection;
            });
    qCInfo(lcTrimmer) << "waiting for trim requests";
    return true;
}

void RKAppDelegate::buildWindow()
{
    mWindow = new TrimWindow(this);
    mWindow->setWindowTitle(platform::localized(QStringLiteral("ClipTrimmerWindowTitle")));
    mWindow->resize(640, 480);
    auto *layout = new QVBoxLayout(mWindow);
    mAVPlayerView = new RKAVPlayerView;
    mAVPlayerView->setMinimumSize(320, 240);
    layout->addWidget(mAVPlayerView, 1);
    auto *fields = new QFormLayout;
    mStartField = new QDoubleSpinBox;
    mEndField = new QDoubleSpinBox;
    for (QDoubleSpinBox *field : {mStartField, mEndField}) {
        field->setDecimals(2);
        field->setSingleStep(0.04);
        field->setSuffix(QStringLiteral(" s"));
        // The frame at the cut is shown while it is chosen.
        connect(field, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
            if (mMovie)
                mMovie->setMovieTime(seconds);
        });
    }
    fields->addRow(platform::localized(QStringLiteral("TrimStartLabel")), mStartField);
    fields->addRow(platform::localized(QStringLiteral("TrimEndLabel")), mEndField);
    layout->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    mPlayButton = new QPushButton(platform::localized(QStringLiteral("PlayMovieToolTip")));
    // Push buttons in a dialog take Return when focused unless auto-default is off. With it off
    // here and on Cancel, Return goes to Trim, the default button.
    mPlayButton->setAutoDefault(false);
    connect(mPlayButton, &QPushButton::clicked, this, [this] {
        if (!mMovie)
            return;
        if (mMovie->isPlaying())
            mMovie->pause();
        else
            mMovie->play();
    });
    buttons->addWidget(mPlayButton);
    buttons->addStretch(1);
    mCancelButton = new QPushButton(platform::localized(QStringLiteral("CANCEL")));
    mCancelButton->setAutoDefault(false);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelTrimming(); });
    buttons->addWidget(mCancelButton);
    mTrimButton = new QPushButton(platform::localized(QStringLiteral("Trim")));
    mTrimButton->setDefault(true);
    connect(mTrimButton, &QPushButton::clicked, this, [this] { trim(); });
    buttons->addWidget(mTrimButton);
    layout->addLayout(buttons);
    setTrimControlsEnabled(false);
}

// Cancel is left out on purpose: it stays usable while a movie loads or an export is being
// prepared, when the other controls are off.
void RKAppDelegate::setTrimControlsEnabled(bool flag)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{mStartField, mEndField, mTrimButton, mPlayButton})
        control->setEnabled(flag);
}

// Resets the state for a new request before any window work. A path that is not an existing file
// is stored as empty, which initializeTrimmingUI() takes as the sign to refuse.
void RKAppDelegate::beginTrimmingForMovieBookmark(const QString &movieURL)
{
    mCanHideWindow = false;
    mMovieURL = QFileInfo(movieURL).isFile() ? movieURL : QString();
    // A request still open is replaced: it gets no answer. The new one is pending from now on, so that
    // leaving the window, or a movie that cannot be read, answers it.
    mReplyPending = true;
    mDocumentURL.clear();
    initializeTrimmingUI();
}

void RKAppDelegate::initializeTrimmingUI()
{
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
    // Shown again after a hide with no other window taking the keys meanwhile, the window still counts
    // as the one with the keyboard, so the window manager's focus coming back is no change to the
    // toolkit and its widgets get no active window: Tab and the focus set below would move the keys
    // without the window knowing or showing it.
    if (QGuiApplication::focusWindow() == mWindow->windowHandle() && QApplication::activeWindow() != mWindow)
        QApplication::setActiveWindow(mWindow);
    setTrimControlsEnabled(false);
    // The view lets go of the old player while mMovie still holds the movie it came from; mMovie
    // is replaced further down.
    mAVPlayerView->setPlayer(nullptr);
    {
        // Nothing of the previous request stays on screen.
        const QSignalBlocker startBlocker(mStartField), endBlocker(mEndField);
        for (QDoubleSpinBox *field : {mStartField, mEndField}) {
            field->setRange(0.0, 0.0);
            field->setValue(0.0);
        }
    }
    // Created even for an empty path, because refuseUnreadableMovie() compares this object to see
    // whether its request is still the current one.
    mMovie = std::make_shared<RKMovie>(mMovieURL);
    if (mMovieURL.isEmpty()) {
        refuseUnreadableMovie(platform::localized(QStringLiteral("TRIM_MOVIE_NOT_FOUND")));
        return;
    }
    // The handler holds the movie weakly so that it does not keep it alive, and it does nothing if
    // a newer request has put another movie in mMovie.
    std::weak_ptr<RKMovie> weak = mMovie;
    mMovie->loadMovieWithCompletionHandler([this, weak](const platform::Error &error) {
        const auto movie = weak.lock();
        if (!movie || movie != mMovie)
            return;
        if (error) {
            qCWarning(lcTrimmer).noquote()
                << mMovieURL << "cannot be played:" << error.localizedDescription();
            refuseUnreadableMovie(error.localizedDescription());
            return;
        }
        mAVPlayerView->setPlayer(movie->player());
        const double duration = movie->duration();
        const QSignalBlocker startBlocker(mStartField), endBlocker(mEndField);
        // Ranges come before values because a spin box clamps to its range: with the maximum still
        // at 0, an end of 12.5 would be stored as 0. Signals are blocked so that setting the end
        // does not seek there.
        mStartField->setRange(0.0, duration);
        mEndField->setRange(0.0, duration);
        mStartField->setValue(0.0);
        mEndField->setValue(duration);
        movie->gotoBegining();
        initiateTrimming();
    });
}

// Opens the controls for choosing, both after a movie has loaded and after a cancelled export,
// when the fields still hold the earlier choice.
void RKAppDelegate::initiateTrimming()
{
    setTrimControlsEnabled(true);
    mStartField->setFocus();
    mStartField->selectAll();
    mCanHideWindow = true;
}

void RKAppDelegate::refuseUnreadableMovie(const QString &reason)
{
    // Holding a shared reference during the alert also keeps the old object's address from being
    // reused, so the comparison below cannot mistake a newer movie for this one.
    const std::shared_ptr<RKMovie> refused = mMovie;
    const QString movie = mMovieURL.isEmpty() ? platform::localized(QStringLiteral("TRIM_MOVIE_UNNAMED"))
                                              : QFileInfo(mMovieURL).fileName();
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("TRIM_MOVIE_UNREADABLE_TITLE")),
        platform::localized(QStringLiteral("TRIM_MOVIE_UNREADABLE_MSG")).arg(movie, reason),
        platform::localized(QStringLiteral("OK")), {}, {}, mWindow);
    // A newer request that came while the alert was up keeps the window.
    if (refused == mMovie)
        cancelTrimming();
}

void RKAppDelegate::cancelTrimming()
{
    // Whatever the movie's state, leaving answers the request on screen, once.
    mWindow->hide();
    replyWithSuccess(false, true);
}

void RKAppDelegate::trim()
{
    if (!mCanHideWindow || !mCurrentXPCConnection)
        return;
    // Equal times are refused too: 3.00 to 3.00 would leave a range of length zero.
    if (mEndField->value() <= mStartField->value()) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("TRIM_RANGE_ERROR_TITLE")),
            platform::localized(QStringLiteral("TRIM_RANGE_ERROR_MSG")),
            platform::localized(QStringLiteral("OK")), {}, {}, mWindow);
        mEndField->setFocus();
        mEndField->selectAll();
        return;
    }
    // Off until the export ends, so a second click cannot ask for another document meanwhile. A
    // cancelled export turns them on again through initiateTrimming().
    setTrimControlsEnabled(false);
    const platform::IpcReply reply = mCurrentXPCConnection->call(kCreateNewDocumentForMovieURL, {mMovieURL});
    const QVariantList answer = reply.value.toList();
    // Both a failed call and an answer that is not the pair of document path and movie path end
    // the request with a failure.
    if (!reply || answer.size() != 2) {
        qCWarning(lcTrimmer) << "no document for the trimmed movie:" << reply.error;
        mWindow->hide();
        replyWithSuccess(false, true);
        return;
    }
    mDocumentURL = answer.at(0).toString();
    mUpdatedMovieURL = answer.at(1).toString();
    QTimer::singleShot(0, this, [this] { exportMovie(); });
}

void RKAppDelegate::exportMovie()
{
    mWindow->raise();
    mWindow->activateWindow();
    if (mMovie)
        mMovie->pause();
    const bool trimmed = mMovie != nullptr;
    platform::MovieTimeRange range;
    // The range is a start and a length, not two times: fields at 2.00 and 5.50 give {2.00, 3.50}.
    if (trimmed)
        range = {mStartField->value(), mEndField->value() - mStartField->value()};
    // Kept in a member so the handler outlives this function while the export runs.
    mExportHandler = RKVideoExportHandler::exportHandler();
    mExportHandler->setVideoURL(mMovieURL);
    mExportHandler->setBaseWindow(mWindow);
    mExportHandler->exportVideoToURL(mUpdatedMovieURL, trimmed, range, [this](qint64 status) {
        if (status == platform::MovieExport::kCancelled ||
            status == RKVideoExportHandler::kSavePanelCancelled) {
            // Back to choosing; the request stays open.
            initiateTrimming();
            return;
        }
        // Success is reported for kCompleted alone; a status that is neither that nor a cancel
        // answers NO, still with the document path.
        mWindow->hide();
        replyWithSuccess(status == platform::MovieExport::kCompleted, true);
    });
}

// Sends the outcome of the open request and, with cleanup, resets the state. Window, button and
// quit paths may all call it for the same request; the later calls return at once.
void RKAppDelegate::replyWithSuccess(bool success, bool cleanup)
{
    if (!mReplyPending)
        return;
    // Cleared before the call, so a further attempt while the call waits sends nothing. If the
    // link is gone the request still counts as answered and the cleanup runs.
    mReplyPending = false;
    if (mCurrentXPCConnection && mCurrentXPCConnection->isValid()) {
        const platform::IpcReply reply =
            mCurrentXPCConnection->call(kDidCompleteTrimWithSuccess, {success, mDocumentURL});
        if (!reply)
            qCWarning(lcTrimmer) << "the main application did not take the result:" << reply.error;
    }
    if (!cleanup)
        return;
    if (mMovie)
        mMovie->pause();
    mDocumentURL.clear();
    mMovieURL.clear();
    mCanHideWindow = false;
}

void RKAppDelegate::close()
{
    // Hiding raises no close event, so windowWillClose() does not run from here and the reply has
    // to be made explicitly.
    replyWithSuccess(false, true);
    mWindow->hide();
}

void RKAppDelegate::windowWillClose()
{
    replyWithSuccess(false, true);
}

void RKAppDelegate::applicationWillTerminate()
{
    // The result goes first, because the next call asks the main application to quit.
    replyWithSuccess(false, true);
    if (mQuitByPerson && mCurrentXPCConnection && mCurrentXPCConnection->isValid())
        mCurrentXPCConnection->call(kTerminate);
}

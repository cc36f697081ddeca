#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QDoubleSpinBox;
class QPushButton;
class RKAVPlayerView;
class RKMovie;
class RKVideoExportHandler;

namespace platform {
class IpcConnection;
class IpcServer;
} // namespace platform

// The trim helper: waits for the main application's requests on its registered name, shows the movie of
// each in its window with the trim controls, and when the person confirms, asks the main application for
// a new document and writes the chosen part of the movie into it. Every request is answered once, with the
// result or with NO when the person leaves it (cancel, the window closed, the helper quitting); a new request
// replaces the one on screen, which then gets no answer. The movie itself is only read.
class RKAppDelegate : public QObject {
    Q_OBJECT

public:
    RKAppDelegate();
    ~RKAppDelegate() override;

    // Registers the name; false when it cannot (another helper holds it).
    bool applicationDidFinishLaunching();
    // Answers a pending request with NO and, when the person quit the helper, makes the main application
    // quit too.
    void applicationWillTerminate();
    void setQuitByPerson(bool flag) { mQuitByPerson = flag; }

    void beginTrimmingForMovieBookmark(const QString &movieURL);
    void initializeTrimmingUI();
    void initiateTrimming();
    void trim();
    void cancelTrimming();
    void exportMovie();
    void replyWithSuccess(bool success, bool cleanup);
    void close();
    void windowWillClose();

    QDialog *window() const { return mWindow; }

private:
    void buildWindow();
    void setTrimControlsEnabled(bool flag);
    // Tells the person the movie of the request cannot be trimmed, and ends the request.
    void refuseUnreadableMovie(const QString &reason);

    std::shared_ptr<platform::IpcServer> mServer;
    std::shared_ptr<platform::IpcConnection> mCurrentXPCConnection;
    bool mCanHideWindow = false;
    bool mReplyPending = false;
    bool mQuitByPerson = false;
    QString mMovieURL;
    QString mDocumentURL;
    QString mUpdatedMovieURL;
    std::shared_ptr<RKMovie> mMovie;
    std::shared_ptr<RKVideoExportHandler> mExportHandler;

    QPointer<QDialog> mWindow;
    RKAVPlayerView *mAVPlayerView = nullptr;
    QPushButton *mPlayButton = nullptr;
    QDoubleSpinBox *mStartField = nullptr;
    QDoubleSpinBox *mEndField = nullptr;
    QPushButton *mTrimButton = nullptr;
    QPushButton *mCancelButton = nullptr;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

class RKMovieTrimHandler;

namespace platform {
class IpcConnection;
}

// Where the trimmed copy of a movie goes.
class RKMovieTrimHandlerDataSource {
public:
    virtual ~RKMovieTrimHandlerDataSource() = default;
    // A new, empty document package for the trimmed copy of the movie.
    virtual QString documentURLForTrimmer(RKMovieTrimHandler *trimmer, const QString &movieURL) = 0;
    // The movie file inside the package that the trimmed copy is written to.
    virtual QString movieDestinationURLForTrimmer(RKMovieTrimHandler *trimmer,
                                                  const QString &documentURL) = 0;
};

class RKMovieTrimHandlerDelegate {
public:
    virtual ~RKMovieTrimHandlerDelegate() = default;
    virtual void trimmingDidEndForTrimmer(RKMovieTrimHandler *, bool /*success*/,
                                          const QString & /*documentURL*/)
    {
    }
};

// Hands a movie to the trim helper, a program of its own beside this one, started when it is first needed
// and linked over a named connection. When the person confirms a trim there, the helper asks for a new
// document package, writes the trimmed part into it and reports the result, which the subclass turns into
// a library document. The original movie is never written. Main thread only.
class RKMovieTrimHandler : public QObject {
    Q_OBJECT

public:
    // How long the helper may take to start and register its name.
    static constexpr int kHelperStartTimeoutMs = 20000;

    explicit RKMovieTrimHandler(const QString &movieURL = {}, bool showTrimmer = false);
    ~RKMovieTrimHandler() override;

    // Enabling starts the helper program when its name is not registered; disabling stops the helper this
    // program started. Answers whether the helper runs (enabling) or was stopped (disabling).
    static bool clipTrimmerSetEnabled(bool flag);
    // The helper program: beside this program, unless set or named by RAVIK_CLIPTRIMMER_PATH (tests).
    static QString trimmerProgram();
    static void setTrimmerProgram(const QString &path);
    // What the helper's "terminate" does: the application's quit.
    static void setTerminateAction(std::function<void()> action);

    const QString &movieURL() const { return mMovieURL; }
    void setMovieURL(const QString &url) { mMovieURL = url; }
    RKMovieTrimHandlerDataSource *dataSource() const { return mDataSource; }
    void setDataSource(RKMovieTrimHandlerDataSource *dataSource) { mDataSource = dataSource; }
    RKMovieTrimHandlerDelegate *delegate() const { return mDelegate; }
    void setDelegate(RKMovieTrimHandlerDelegate *delegate) { mDelegate = delegate; }

    // Sends the movie to the helper, starting and linking it first when needed. A helper that cannot be
    // reached is reported to the person.
    void showTrimmingAgent();

    // The calls the helper makes.
    QVariantList createNewDocumentForMovieURL(const QString &movieURL);
    void terminate();
    virtual void didCompleteTrimWithSuccess(bool success, const QString &documentURL);

    bool isConnected() const;

protected:
    // The packages made for the request now open: only these are removed on failure or taken as result.
    const QStringList &preparedDocuments() const { return mPreparedDocuments; }
    void clearPreparedDocuments() { mPreparedDocuments.clear(); }

private:
    void showTrimmingUI_Mavericks();
    void connectWhenRegistered();
    bool sendBeginRequest();
    void reportUnreachable();

    QString mMovieURL;
    std::shared_ptr<platform::IpcConnection> mTrimmerConnection;
    RKMovieTrimHandlerDataSource *mDataSource = nullptr;
    RKMovieTrimHandlerDelegate *mDelegate = nullptr;
    QStringList mPreparedDocuments;
    QTimer mConnectTimer;
    int mConnectAttempts = 0;
};

#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QSaveFile;

// One download of the software update: the description and its signature into memory, the archive into a
// file of this user's private temporary folder. Only a 200 answer counts; an archive must have exactly
// the length and SHA-256 its signed description gives, or nothing is kept of it. Main thread; the reply
// streams while the event loop runs.
class RKUpdateRequest : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        kNone,
        // No answer: the server cannot be reached, or the connection broke.
        kNetwork,
        // An answer other than 200.
        kStatus,
        // More or fewer bytes than the description gives, or a description too big to be one.
        kLength,
        kChecksum,
        kWrite,
        kCancelled,
    };

    explicit RKUpdateRequest(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~RKUpdateRequest() override;

    // Into memory, at most limit bytes.
    void fetchData(const QUrl &url, qint64 limit);
    // Into path (written whole or not at all), checked against the expected length and SHA-256.
    void fetchFile(const QUrl &url, const QString &path, qint64 expectedLength,
                   const QByteArray &expectedSha256);
    void cancelRequest();

    bool isRunning() const { return mReply != nullptr; }
    QUrl url() const { return mUrl; }
    // The HTTP status of the answer, 0 when none came.
    int status() const { return mStatus; }

signals:
    void progress(double fraction);
    // The bytes fetched into memory, or the path of the file.
    void finished(const QByteArray &dataOrPath);
    void failed(RKUpdateRequest::Failure failure);

private:
    void start(const QUrl &url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(Failure failure);

    QNetworkAccessManager *mNetwork = nullptr;
    QPointer<QNetworkReply> mReply;
    QUrl mUrl;
    QByteArray mData;
    std::unique_ptr<QSaveFile> mFile;
    QCryptographicHash mHash{QCryptographicHash::Sha256};
    QByteArray mExpectedSha256;
    qint64 mLimit = 0;
    qint64 mExpectedContentLength = -1;
    qint64 mReceivedContentLength = 0;
    int mStatus = 0;
    bool mToFile = false;
};

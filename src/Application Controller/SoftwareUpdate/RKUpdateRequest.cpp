/*
 * Streams an HTTP answer into memory, or into a file that is hashed as it is written, and reports
 * the outcome by signal. fetchData and fetchFile set the mode and the limits, and start then sends
 * the request. onMetaData judges the status and the announced length, onReadyRead takes in the
 * blocks, and onFinished makes the final checks. Failures go through fail, which clears mReply;
 * the handlers return at once when they find it null.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateRequest.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcUpdateRequest, "ravik.update.request")

RKUpdateRequest::RKUpdateRequest(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), mNetwork(network)
{
}

RKUpdateRequest::~RKUpdateRequest()
{
    // abort emits finished synchronously, so the reply is disconnected first to keep onFinished
    // from running during destruction. No failed signal is sent from here.
    if (mReply) {
        mReply->disconnect(this);
        mReply->abort();
        mReply->deleteLater();
    }
}

void RKUpdateRequest::fetchData(const QUrl &url, qint64 limit)
{
    mToFile = false;
    mLimit = limit;
    mExpectedContentLength = -1;
    start(url);
}

void RKUpdateRequest::fetchFile(const QUrl &url, const QString &path, qint64 expectedLength,
                                const QByteArray &expectedSha256)
{
    mToFile = true;
    mLimit = expectedLength;
    mExpectedContentLength = expectedLength;
    mExpectedSha256 = expectedSha256;
    // QSaveFile writes to a temporary file and renames it to path on commit. With the fallback
    // off, it fails to open where no temporary file can be made, instead of writing into path
    // directly.
    mFile = std::make_unique<QSaveFile>(path);
    mFile->setDirectWriteFallback(false);
    if (!mFile->open(QIODevice::WriteOnly)) {
        qCWarning(lcUpdateRequest) << "cannot write" << path << mFile->errorString();
        // start is not reached on this way out, so the address is set here for the log line in
        // fail. The failed signal is emitted before fetchFile returns.
        mUrl = url;
        fail(Failure::kWrite);
        return;
    }
    start(url);
}

void RKUpdateRequest::start(const QUrl &url)
{
    mUrl = url;
    mData.clear();
    mHash.reset();
    mReceivedContentLength = 0;
    mStatus = 0;
    QNetworkRequest request(url);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    mReply = mNetwork->get(request);
    connect(mReply, &QNetworkReply::metaDataChanged, this, &RKUpdateRequest::onMetaData);
    connect(mReply, &QNetworkReply::readyRead, this, &RKUpdateRequest::onReadyRead);
    connect(mReply, &QNetworkReply::finished, this, &RKUpdateRequest::onFinished);
}

void RKUpdateRequest::onMetaData()
{
    if (!mReply)
        return;
    const QVariant status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status mStatus stays 0, which onFinished reports as kNetwork.
    if (!status.isValid())
        return;
    mStatus = status.toInt();
    // A redirect is followed by the network layer; any other answer but 200 is no update.
    if (mStatus >= 300 && mStatus < 400)
        return;
    if (mStatus != 200) {
        fail(Failure::kStatus);
        return;
    }
    // Turns down a wrong size before the body arrives: with 5000 given, a file announced as 5001
    // bytes fails, while data in memory may announce 4000. Without the header, the counting in
    // onReadyRead decides.
    const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && mLimit > 0 &&
        (mToFile ? length.toLongLong() != mExpectedContentLength : length.toLongLong() > mLimit))
        fail(Failure::kLength);
}

void RKUpdateRequest::onReadyRead()
{
    if (!mReply || mStatus != 200)
        return;
    const QByteArray block = mReply->readAll();
    mReceivedContentLength += block.size();
    // Checked before the block is stored, so bytes beyond the limit reach neither memory nor the
    // file.
    if (mLimit > 0 && mReceivedContentLength > mLimit) {
        fail(Failure::kLength);
        return;
    }
    if (!mToFile) {
        mData += block;
        return;
    }
    mHash.addData(block);
    if (mFile->write(block) != block.size()) {
        fail(Failure::kWrite);
        return;
    }
    if (mExpectedContentLength > 0)
        emit progress(double(mReceivedContentLength) / double(mExpectedContentLength));
}

void RKUpdateRequest::onFinished()
{
    if (!mReply)
        return;
    // Takes in what is still buffered. This can itself end in fail, which clears mReply, hence the
    // second test.
    onReadyRead();
    if (!mReply)
        return;
    const QNetworkReply::NetworkError error = mReply->error();
    const QString errorText = mReply->errorString();
    mReply->deleteLater();
    mReply = nullptr;
    if (mStatus == 0 || error != QNetworkReply::NoError) {
        // An archive that breaks off at 3000 of 5000 bytes after a 200 gives kLength; the same
        // break while fetching into memory gives kNetwork.
        qCInfo(lcUpdateRequest) << "the download of" << mUrl << "failed:" << errorText;
        // An answer that began and broke off counts as a short download.
        const bool broken = mStatus == 200 && mToFile && mReceivedContentLength < mExpectedContentLength;
        fail(broken ? Failure::kLength
                    : (mStatus != 0 && mStatus != 200 ? Failure::kStatus : Failure::kNetwork));
        return;
    }
    if (mStatus != 200) {
        fail(Failure::kStatus);
        return;
    }
    if (!mToFile) {
        emit finished(mData);
        return;
    }
    if (mReceivedContentLength != mExpectedContentLength) {
        fail(Failure::kLength);
        return;
    }
    // Compared before commit, so a file with the wrong content never appears under its final name.
    if (mHash.result() != mExpectedSha256) {
        fail(Failure::kChecksum);
        return;
    }
    if (!mFile->commit()) {
        qCWarning(lcUpdateRequest) << "cannot keep" << mFile->fileName() << mFile->errorString();
        mFile.reset();
        fail(Failure::kWrite);
        return;
    }
    // The name is copied before the reset destroys the file object that holds it.
    const QString path = mFile->fileName();
    mFile.reset();
    emit finished(path.toUtf8());
}

// A cancel is reported like a failure: failed is emitted with kCancelled, even when no reply is
// running.
void RKUpdateRequest::cancelRequest()
{
    fail(Failure::kCancelled);
}

void RKUpdateRequest::fail(Failure failure)
{
    if (mReply) {
        // Disconnected before abort, whose finished signal would otherwise enter onFinished and
        // report the same download twice.
        mReply->disconnect(this);
        mReply->abort();
        mReply->deleteLater();
        mReply = nullptr;
    }
    if (mFile) {
        mFile->cancelWriting();
        mFile.reset();
    }
    qCInfo(lcUpdateRequest) << "the download of" << mUrl << "ended without a result:" << int(failure)
                            << "status" << mStatus;
    // Emitted last, when the reply and the file are already gone, so a receiver finds isRunning()
    // false.
    emit failed(failure);
}

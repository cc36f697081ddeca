#pragma once

#include "Platform/Network/LoopbackHttpServer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// One upload of the browser extension, as its body arrives: fields "key=value" joined by "&&brightfold&&",
// the last part "data:image/png;base64," and the PNG in Base64. The fields are gathered from the body's
// head (up to 64 KiB, whatever pieces it comes in); the Base64 text after the prefix is decoded as it
// streams into a file of its own (mode 0600) in the given private folder. Once the whole body is in and
// holds a name and a PNG, the fields and "image" (the file) go to the handler, whose answer is the
// connection's; the file is removed after. A body without a name or an image, with text that is not
// Base64 or an image that is not a PNG is answered 400 and leaves nothing behind.
class RKHTTPConnection : public platform::HttpBodyReceiver {
public:
    // The handler's answer: the status and its text.
    using Handler = std::function<Answer(const QVariantMap &upload)>;

    static constexpr qsizetype kMaximumHead = 64 * 1024;

    RKHTTPConnection(QString folder, Handler handler);
    ~RKHTTPConnection() override;

    bool receive(const char *data, size_t length) override;
    Answer finish(bool complete) override;

    // The fields read so far.
    const QVariantMap &uploadedData() const { return mUploadedData; }

private:
    bool readHead();
    bool appendImageText(const char *data, qsizetype length);
    bool fail(const QByteArray &why);
    void dropImageFile();

    QString mFolder;
    Handler mHandler;
    QVariantMap mUploadedData;
    QByteArray mHead;
    // Base64 characters of a group not complete yet (0 to 3), carried to the next piece.
    QByteArray mCarry;
    std::unique_ptr<QFile> mImageFile;
    bool mIsImage = false;
    bool mPaddingSeen = false;
    QByteArray mFailure;
};

/*
 * Turns the pieces of an upload's body into named fields and a picture file, then hands both to a
 * handler. Pieces enter through receive, which lets readHead collect fields until the image prefix
 * turns up and sends everything after it to appendImageText; mIsImage marks that switch and is not
 * set back. The first failure stays in mFailure, so later pieces are refused and finish answers
 * with it. Call finish once, after the last piece, because it also removes the file.
 */
#include "Application Controller/RKHTTPConnection.h"

#include "Platform/Foundation/FileSystem.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebUpload, "ravik.webupload")

namespace {

const QByteArray kSeparator = QByteArrayLiteral("&&brightfold&&");
const QByteArray kImagePrefix = QByteArrayLiteral("data:image/png;base64,");
const QByteArray kPngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

// Line breaks, spaces and the URL-safe "-" and "_" are refused too, so the text must come
// unwrapped.
bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

} // namespace

RKHTTPConnection::RKHTTPConnection(QString folder, Handler handler)
    : mFolder(std::move(folder)), mHandler(std::move(handler))
{
}

RKHTTPConnection::~RKHTTPConnection()
{
    // A connection that ends before finish would otherwise leave a partial file in the folder.
    dropImageFile();
}

// An empty mFailure means all is well, so the reason must not be empty. Returning false lets
// callers pass the result straight on.
bool RKHTTPConnection::fail(const QByteArray &why)
{
    if (mFailure.isEmpty())
        mFailure = why;
    dropImageFile();
    return false;
}

void RKHTTPConnection::dropImageFile()
{
    if (!mImageFile)
        return;
    mImageFile->close();
    QFile::remove(mImageFile->fileName());
    mImageFile.reset();
}

bool RKHTTPConnection::receive(const char *data, size_t length)
{
    if (!mFailure.isEmpty())
        return false;
    if (mIsImage)
        return appendImageText(data, qsizetype(length));
    mHead.append(data, qsizetype(length));
    if (!readHead())
        return false;
    if (!mIsImage && mHead.size() > kMaximumHead)
        return fail("the fields before the image are too long");
    return true;
}

// The parts the head holds whole: every one followed by a separator is a field; the image part starts
// the Base64 text. What follows the last separator waits for more of the body.
bool RKHTTPConnection::readHead()
{
    // Marks the first byte not yet used. A separator or prefix split between two pieces is found
    // once the rest has arrived.
    qsizetype start = 0;
    while (true) {
        const QByteArray rest = QByteArray::fromRawData(mHead.constData() + start, mHead.size() - start);
        if (rest.startsWith(kImagePrefix)) {
            mIsImage = true;
            // This copies the text, which has to happen before mHead is cleared: rest only points
            // into its bytes.
            const QByteArray text = rest.mid(kImagePrefix.size());
            mHead.clear();
            return appendImageText(text.constData(), text.size());
        }
        const qsizetype end = rest.indexOf(kSeparator);
        if (end < 0) {
            mHead.remove(0, start);
            return true;
        }
        const QByteArray part = rest.left(end);
        start += end + kSeparator.size();
        // An image part that is not the last one is not the upload's image.
        if (part.startsWith(kImagePrefix))
            continue;
        // Parts without "=" or with nothing before it are skipped. From "filename=a=b" the value
        // kept is "a", and a repeated key replaces the earlier value.
        const qsizetype equals = part.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = part.left(equals);
        QByteArray value = part.mid(equals + 1);
        // The value ends at a second "=".
        if (const qsizetype second = value.indexOf('='); second >= 0)
            value.truncate(second);
        mUploadedData.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    }
}

bool RKHTTPConnection::appendImageText(const char *data, qsizetype length)
{
    if (!mImageFile) {
        platform::Error error;
        const QString path =
            platform::createUniqueFile(mFolder, QStringLiteral("upload"), QStringLiteral("png"), &error);
        if (path.isEmpty()) {
            qCWarning(lcWebUpload) << "no file for an upload:" << error.localizedDescription();
            return fail("the picture cannot be kept");
        }
        mImageFile = std::make_unique<QFile>(path);
        if (!mImageFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            mImageFile.reset();
            QFile::remove(path);
            return fail("the picture cannot be kept");
        }
    }
    QByteArray text = mCarry;
    text.append(data, length);
    for (const char c : QByteArray::fromRawData(data, length))
        if (!isBase64Character(c))
            return fail("the picture is not Base64 text");
    // Four characters make a group of up to three bytes, so only whole groups are decoded. With 3
    // carried and 6 new characters, 8 are decoded and 1 waits.
    const qsizetype whole = text.size() - text.size() % 4;
    mCarry = text.mid(whole);
    if (whole == 0)
        return true;
    // Padding ends the picture, so another whole group after it is an error.
    if (mPaddingSeen)
        return fail("the picture goes on after its end");
    const QByteArray groups = text.left(whole);
    // Padding may only fill the last two places: among 8 characters, the first "=" must be at
    // index 6 or 7.
    const qsizetype padding = groups.indexOf('=');
    if (padding >= 0 && padding < whole - 2)
        return fail("the picture is not Base64 text");
    mPaddingSeen = padding >= 0;
    // Without this option Qt would skip over bad input instead of reporting it.
    const auto decoded = QByteArray::fromBase64Encoding(groups, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail("the picture is not Base64 text");
    if (mImageFile->write(decoded.decoded) != decoded.decoded.size())
        return fail("the picture cannot be kept");
    return true;
}

platform::HttpBodyReceiver::Answer RKHTTPConnection::finish(bool complete)
{
    const auto refused = [this](const QByteArray &why) {
        dropImageFile();
        qCWarning(lcWebUpload).noquote() << "upload refused:" << why;
        return Answer{400, why};
    };
    if (!mFailure.isEmpty())
        return refused(mFailure);
    if (!complete)
        return refused("the upload was cut off");
    // The head may end in a field that no separator closed: the fields come before the image.
    if (!mIsImage || !mImageFile)
        return refused("the upload holds no picture");
    // Characters left over mean the text stopped inside a group.
    if (!mCarry.isEmpty())
        return refused("the picture is not Base64 text");
    if (!mUploadedData.contains(QStringLiteral("filename")))
        return refused("the upload names no file");
    // Closing writes out buffered bytes, so the signature check and the handler see the complete
    // file.
    mImageFile->close();
    {
        QFile written(mImageFile->fileName());
        if (!written.open(QIODevice::ReadOnly) || written.read(kPngSignature.size()) != kPngSignature)
            return refused("the picture is not a PNG");
    }
    QVariantMap upload = mUploadedData;
    // Replaces a field of the same name sent in the body, so "image" is the path of the decoded
    // file.
    upload.insert(QStringLiteral("image"), mImageFile->fileName());
    // The file is removed as soon as the handler returns, so it must read, copy or move the
    // picture before that.
    const Answer answer = mHandler ? mHandler(upload) : Answer{503, "nobody takes uploads"};
    dropImageFile();
    return answer;
}

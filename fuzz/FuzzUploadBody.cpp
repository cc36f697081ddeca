#include "FuzzSupport.h"

#include "Application Controller/RKHTTPConnection.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// A body of the browser extension's uploads as the server hands it over, in pieces of a size the first byte
// chooses. The answer is 200 or 400; a taken upload names its file and hands over a PNG in the private
// folder, and after the answer nothing of it is left there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArray body = fuzzsupport::bytes(data + 1, size - 1);
    const QString folder = fuzzsupport::scratchPath(QStringLiteral("uploads"));
    QDir().mkpath(folder);
    bool handed = false;
    RKHTTPConnection connection(folder, [&handed](const QVariantMap &upload) {
        handed = true;
        fuzzsupport::check(upload.contains(QStringLiteral("filename")));
        QFile image(upload.value(QStringLiteral("image")).toString());
        fuzzsupport::check(image.open(QIODevice::ReadOnly) &&
                           image.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
        return platform::HttpBodyReceiver::Answer{200, "OK"};
    });
    bool accepted = true;
    for (qsizetype at = 0; at < body.size() && accepted; at += piece)
        accepted = connection.receive(body.constData() + at, size_t(std::min(piece, body.size() - at)));
    const platform::HttpBodyReceiver::Answer answer = connection.finish(accepted);
    fuzzsupport::check(answer.status == (handed ? 200 : 400));
    fuzzsupport::check(QDir(folder).isEmpty());
    return 0;
}

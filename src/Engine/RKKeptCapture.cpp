#include "Engine/RKKeptCapture.h"

#include "Document/RKPackageFiles.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageTypes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace RKKeptCapture {

QString keepOutsideTheLibrary(const QImage &picture, const QByteArray &png, const QString &name,
                              const QString &folder)
{
    const QString place =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : folder;
    const QString base = name.isEmpty() ? QStringLiteral("Capture") : name;
    QString path;
    bool kept = QDir().mkpath(place);
    if (kept) {
        path = platform::createUniqueFile(place, base, QStringLiteral("png"));
        // A PNG file as it came is kept as it is; anything else is the pixels encoded.
        const QByteArray bytes =
            png.startsWith("\x89PNG\r\n\x1a\n")
                ? png
                : platform::ImageDestination::encodedImage(picture, platform::kImageTypePNG);
        kept = !path.isEmpty() && !bytes.isEmpty() && RKPackageFiles::writeFileAtomically(bytes, path);
    }
    if (!kept) {
        if (!path.isEmpty())
            QFile::remove(path);
        platform::presentError(platform::localized(QStringLiteral("Capture_Not_Kept_Title")),
                               platform::localized(QStringLiteral("Capture_Not_Kept_Msg")).arg(place));
        return {};
    }
    platform::presentError(platform::localized(QStringLiteral("Capture_Kept_Elsewhere_Title")),
                           platform::localized(QStringLiteral("Capture_Kept_Elsewhere_Msg")).arg(path));
    return path;
}

} // namespace RKKeptCapture

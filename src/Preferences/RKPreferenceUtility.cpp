/*
 * Maps stored settings numbers to codec names, file extensions, format types and settings keys,
 * and builds the styled text of menu titles. One table, indexed by the format number, serves both
 * the extension and the type lookup, so the two cannot disagree on an index. The methods keep no
 * state between calls.
 */
#include "Preferences/RKPreferenceUtility.h"

#include "Platform/Imaging/ImageTypes.h"

#include <QFont>

#include <array>

QString RKPreferenceUtility::codecForCompressionType(qint64 compressionType)
{
    return compressionType == 0 ? kVideoCodecH264 : kVideoCodecJPEG;
}

namespace {
// The type is held by reference, so it must name a string that outlives the table; a temporary
// would dangle.
struct ExportFormat {
    const char *extension;
    const QString &type;
};
// The position in the array is the stored setting value, so reordering the entries would change
// the meaning of saved settings.
const std::array<ExportFormat, 6> &exportFormats()
{
    static const std::array<ExportFormat, 6> formats{{{"png", platform::kImageTypePNG},
                                                      {"jpg", platform::kImageTypeJPEG},
                                                      {"tiff", platform::kImageTypeTIFF},
                                                      {"pdf", platform::kImageTypePDF},
                                                      {"gif", platform::kImageTypeGIF},
                                                      {"bmp", platform::kImageTypeBMP}}};
    return formats;
}
const QString kPackageFormat = QStringLiteral("ravik");
} // namespace

QString RKPreferenceUtility::getFileExtensionForType(qint64 format)
{
    // The range is tested before the cast to size_t, since a negative number would turn into a
    // huge index. 1 gives "jpg"; -1 and 6 both give "ravik".
    return format >= 0 && format < qint64(exportFormats().size())
               ? QString::fromLatin1(exportFormats()[size_t(format)].extension)
               : kPackageFormat;
}

QString RKPreferenceUtility::getFileFormatForType(qint64 format)
{
    return format >= 0 && format < qint64(exportFormats().size()) ? exportFormats()[size_t(format)].type
                                                                  : kPackageFormat;
}

QString RKPreferenceUtility::defaultFileExtensionForExportTarget(qint64)
{
    // The target is ignored: format 0, "png", serves them all.
    return getFileExtensionForType(0);
}

QString RKPreferenceUtility::defaultFileTypeForTarget(qint64)
{
    return getFileFormatForType(0);
}

QString RKPreferenceUtility::exportFormatKeyForTarget(qint64 target)
{
    switch (target) {
    case 0:
        return QStringLiteral("ClipboardDefaultFileFormat");
    case 1:
        return QStringLiteral("FileFormat");
    case 2:
        return QStringLiteral("PublishDefaultFileFormat");
    default:
        return {};
    }
}

platform::AttributedString RKPreferenceUtility::attributedStringValue(const QString &string)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12.0);
    return platform::AttributedString(string, {{platform::kFontAttributeName, font}});
}

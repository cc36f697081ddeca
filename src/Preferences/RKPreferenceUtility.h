#pragma once

#include "Platform/Text/AttributedString.h"

#include <QString>

// Turns the settings' small integers into what the export and recording code needs.
class RKPreferenceUtility {
public:
    // The movie codec of the recording codec setting: 0 H.264, anything else Photo JPEG (the movie
    // framework's four-character codec names).
    static QString codecForCompressionType(qint64 compressionType);
    // The save and export format setting: 0 PNG, 1 JPEG, 2 TIFF, 3 PDF, 4 GIF, 5 BMP; any other value is the
    // document package itself ("ravik").
    static QString getFileExtensionForType(qint64 format);
    static QString getFileFormatForType(qint64 format);
    // The format of an export target (0 clipboard, 1 default, 2 publish) where none is chosen: PNG.
    static QString defaultFileExtensionForExportTarget(qint64 target);
    static QString defaultFileTypeForTarget(qint64 target);
    // The setting that names a target's format: 0 the clipboard, 1 the save and export panel, 2 publishing;
    // empty for any other target.
    static QString exportFormatKeyForTarget(qint64 target);
    // A menu item's title: the string in DejaVu Sans at 12 points, with no other attribute.
    static platform::AttributedString attributedStringValue(const QString &string);
};

inline const QString kDefaultClipboardExportFormat = QStringLiteral("DefaultClipboardExportFormat");

inline const QString kVideoCodecH264 = QStringLiteral("avc1");
inline const QString kVideoCodecJPEG = QStringLiteral("jpeg");

#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace platform {

inline const QString kZipUnpackerErrorDomain = QStringLiteral("RavikZipUnpacker");
enum ZipUnpackerError : qint64 {
    kZipUnreadable = 1,
    // An entry named outside the folder: absolute, or climbing out with "..".
    kZipEntryOutside = 2,
    // A link, a device or another special file.
    kZipEntryNotPlain = 3,
    kZipWriteFailed = 4,
};

// Unpacks the zip archive into folder, which must exist and hold nothing of the same names. Every entry is
// looked at before anything is written: one that is named outside the folder or is anything but a plain
// file or folder refuses the whole archive. Files are created exclusively (an existing name, even a link,
// fails), executable when the archive says so, else readable by all; a damaged entry fails the unpacking.
// Runs on any thread; on failure what was written stays for the caller to remove with its folder.
bool unpackZipArchive(const QString &archive, const QString &folder, Error *error = nullptr);

} // namespace platform

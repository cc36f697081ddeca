#pragma once

#include <QString>

namespace platform {

// The picture file managers show for a folder in place of the folder icon: GIO's "metadata::custom-icon"
// (read by GNOME's Files, Nemo, Caja and the GTK file choosers through the desktop's metadata store) and
// the ".directory" entry in the folder that Dolphin and KDE's file dialogs read.
class FolderPicture {
public:
    inline static const QString kCustomIconAttribute = QStringLiteral("metadata::custom-icon");
    inline static const QString kDirectoryEntryName = QStringLiteral(".directory");

    // Names the picture (a file, usually inside the folder) as the folder's. False when neither form
    // could be written; a desktop without a metadata store takes only the entry (logged once).
    static bool setPicture(const QString &folder, const QString &picture);
};

} // namespace platform

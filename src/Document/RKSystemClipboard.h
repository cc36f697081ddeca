#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QMimeData;

// The desktop's form of copied files (file managers paste these as files).
inline const QString kCopiedFilesMimeType = QStringLiteral("x-special/gnome-copied-files");

// The system clipboard as this program fills it. Files travel as URLs and in the desktop's copied-files
// form, the first file's bytes under its own image type (a movie or a package offers none), and the
// in-app lists under their pasteboard names as property lists, so another instance of the program reads
// them too. Written on the main thread only.
class RKSystemClipboard {
public:
    // Writes the picture to this user's temporary folder in the clipboard's default format and puts that
    // file on the clipboard. False, with the clipboard left as it was, when there is no picture or it
    // cannot be written: the clipboard never names a file that does not exist.
    [[nodiscard]] static bool copyImageToClipboard(const QImage &image);
    // Replaces the clipboard's contents with the files and the in-app lists (by pasteboard type name).
    static void writeFiles(const QStringList &paths, const QVariantMap &inAppLists = {});
    // The MIME type of an image file judged by its content; empty when it is no image.
    static QString imageMimeTypeOfFile(const QString &path);
    // The in-app list stored on the clipboard under the pasteboard type; empty when there is none.
    static QVariantList inAppList(const QMimeData *data, const QString &type);
};

inline const QString kRavikAnnotationFileName = QStringLiteral("Ravik_Annotation");

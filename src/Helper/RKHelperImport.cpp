/*
 * Decides by file name extension what can be imported, and offers a dialog filtered by the same
 * list. acceptsAny also looks at the disk, while bookmarksOf goes by the name alone, so a path can
 * get a bookmark without existing. chooseFiles returns while the dialog is still open, and the
 * choice arrives later through the callback.
 */
#include "Helper/RKHelperImport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Compared case-sensitively, so each accepted spelling needs its own entry: "png" and "PNG" pass,
// "Png" does not.
const QStringList kAcceptedExtensions = {
    QStringLiteral("ravik"), QStringLiteral("bmp"), QStringLiteral("BMP"),  QStringLiteral("gif"),
    QStringLiteral("GIF"),   QStringLiteral("png"), QStringLiteral("PNG"),  QStringLiteral("tiff"),
    QStringLiteral("TIFF"),  QStringLiteral("tif"), QStringLiteral("TIF"),  QStringLiteral("jpeg"),
    QStringLiteral("JPG"),   QStringLiteral("jpg"), QStringLiteral("JPEG"), QStringLiteral("3gp"),
    QStringLiteral("avi"),   QStringLiteral("m4V"), QStringLiteral("mov"),  QStringLiteral("MOV"),
    QStringLiteral("mp4"),   QStringLiteral("m4v")};

bool hasAcceptedExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must follow at least one character: "a.png" has it at 1 and yields "png", while
    // ".png" has it at 0 and a name without a dot gives -1, so both are refused.
    return dot > 0 && kAcceptedExtensions.contains(name.mid(dot + 1));
}
} // namespace

bool RKHelperImport::acceptsAny(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || !hasAcceptedExtension(path))
            continue;
        // A folder passes only as a "ravik" package; one named "trip.png" has an accepted
        // extension but is skipped here.
        if (info.isDir() && info.suffix() != QLatin1String("ravik"))
            continue;
        return true;
    }
    return false;
}

QVariantList RKHelperImport::bookmarksOf(const QStringList &paths)
{
    // A file's address stands for the bookmark the main application resolves.
    QVariantList bookmarks;
    for (const QString &path : paths) {
        // Refused names are left out, so the result can be shorter than paths and its positions
        // need not match.
        if (hasAcceptedExtension(path))
            bookmarks.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    }
    return bookmarks;
}

void RKHelperImport::chooseFiles(std::function<void(const QStringList &)> chosen)
{
    QStringList patterns;
    for (const QString &extension : kAcceptedExtensions)
        patterns.append(QStringLiteral("*.") + extension);
    auto *dialog =
        new QFileDialog(nullptr, QStringLiteral("Import Files"),
                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                        QStringLiteral("Pictures, movies and Ravik documents (%1)").arg(patterns.join(u' ')));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Modal, so the hot keys wait while it is up, as they do for the helper's other windows.
    dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog has no parent, so it deletes itself on closing, and the callback held by its
    // connection goes with it. Cancelling emits no filesSelected, so chosen is then not called.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen = std::move(chosen)](const QStringList &paths) { chosen(paths); });
    dialog->open();
    // Chosen from the tray while another program has the keys: the dialog comes forward with them.
    dialog->raise();
    dialog->activateWindow();
}

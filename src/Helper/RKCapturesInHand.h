#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Captures the helper has taken but not yet handed on: each picture is written to a private folder of the
// helper's own as soon as it is grabbed, before its hand-over starts, and taken out again once the main
// application, the library or the pictures folder holds it. Whatever a helper that ended (killed, crashed,
// logged out) left there is found at its next start, so a capture never lives in this process's memory
// alone. Main thread only, but for keep, which a worker may run while the main thread waits for it.
class RKCapturesInHand {
public:
    // Kept in the folder (made with mode 0700 when something is written); the helper's is beside its
    // settings file.
    explicit RKCapturesInHand(QString folder);
    static QString folderBesideSettings(const QString &settingsFile);

    const QString &folder() const { return mFolder; }

    // Writes the picture of each result that carries one and gives the result its hand-over id (results
    // that already carry one were written before). Grabbed pixels are written as they are, which is
    // quickest; an encoded picture as its file. A result whose picture cannot be written goes on as it is,
    // with a log line: the hand-over is not held up for it.
    void keep(QVariantList &results);
    // The capture's package is at this place in the library, or is about to be moved there (noted just
    // before the move; the library's next open lists it even without its row): a helper that ends from
    // here on and finds the package there leaves it rather than saving the capture again.
    void noteInLibrary(const QString &id, const QString &packagePath);
    // The captures of these results (or of this id) are in other hands now.
    void release(const QVariantList &results);
    void release(const QString &id);
    // The captures left here, oldest first, as results with their picture, scale, title and id. Those
    // whose package reached the library are let go of instead (the library has them), and counted in
    // inLibrary when given.
    QVariantList leftBehind(qsizetype *inLibrary = nullptr);
    // The ids of the results that carry one.
    static QStringList idsOf(const QVariantList &results);

private:
    QString fileOf(const QString &id, const QString &extension) const;

    QString mFolder;
};

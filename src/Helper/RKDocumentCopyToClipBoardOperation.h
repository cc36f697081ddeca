#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class RKCapturedDocument;

// Puts saved captures on the system clipboard as picture files in the temporary folder, optionally scaled
// down from pixels to points. Runs on the caller's thread.
class RKDocumentCopyToClipBoardOperation {
public:
    RKDocumentCopyToClipBoardOperation(QList<std::shared_ptr<RKCapturedDocument>> documents,
                                       QString fileExtension);

    const QList<std::shared_ptr<RKCapturedDocument>> &mDocumentsToBeCopied() const { return mDocuments; }
    const QString &fileExtension() const { return mFileExtension; }
    bool imageScaleDownIsRequired() const { return mImageScaleDownIsRequired; }
    void setImageScaleDownIsRequired(bool required) { mImageScaleDownIsRequired = required; }
    void cancel() { mCancelled = true; }
    bool isCancelled() const { return mCancelled; }

    // Writes one file per document and puts the files that were written on the clipboard, with the last
    // one's picture; a document whose file could not be written is not named. Answers the files named.
    QStringList main();
    // The picture scaled by 1 / factor.
    static QImage scaleDown(const QImage &image, qint64 scaleFactor);

private:
    QList<std::shared_ptr<RKCapturedDocument>> mDocuments;
    QString mFileExtension;
    bool mImageScaleDownIsRequired = false;
    bool mCancelled = false;
};

#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class RKDocument;

inline const QString kkDocumentMediaType = QStringLiteral("DocumentMediaType");
inline const QString kkDocumentPath = QStringLiteral("DocumentPath");
inline const QString kkCopyDirName1 = QStringLiteral("RavikCopiedFiles1");
inline const QString kkCopyDirName2 = QStringLiteral("RavikCopiedFiles2");

// Copies library documents to the clipboard as files: images exported in the clipboard format of the
// settings, movies as their movie files, each beside a copy of its package. The system clipboard gets the
// files (as URLs and in the desktop's copied-files form) and the first file's bytes under their own image
// type; the in-app pasteboard, and the clipboard under the same names, get the file list
// ("RavikImageAnnotationType") and one {"DocumentMediaType", "DocumentPath"} entry per document
// ("RavikDocumentType").
//
// Make one with std::make_shared for each copy: it keeps itself alive until its work has reported.
// The handlers run on the main thread; the clipboards are only written there.
class RKCopyToClipBoardAction : public std::enable_shared_from_this<RKCopyToClipBoardAction> {
public:
    explicit RKCopyToClipBoardAction(QList<std::shared_ptr<RKDocument>> documents);

    void setProgressHandler(std::function<void(double)> handler) { progressHandler = std::move(handler); }
    // Called once: true when the clipboards hold the copy, false when an export failed (the clipboards
    // then keep what they held).
    void setCompletionHandler(std::function<void(bool)> handler) { completionHandler = std::move(handler); }

    // Starts the copy on a worker thread and returns at once. An empty list does nothing.
    void executeAction();
    // The temporary folder of this copy, emptied; this user's own, never a shared fixed name. Empty when
    // no such folder can be had.
    QString getDirectoryPath();
    // Writes both clipboards with the files and entries (the movies' added after them) and completes.
    void addToPasteboardWithFilePaths(QStringList filePaths, QVariantList info);

private:
    struct ImageExport {
        std::shared_ptr<RKDocument> document;
        QString exportPath;
        QString packageCopyPath;
    };

    void performRequest();
    void runExports(const QList<ImageExport> &exports, const QString &fileType);
    void progress(double value);
    void complete(bool result);

    QList<std::shared_ptr<RKDocument>> documents;
    std::function<void(bool)> completionHandler;
    std::function<void(double)> progressHandler;
    platform::OperationQueue exportQueue{1};
    QString mLastCopiedLoc;
    std::shared_ptr<RKCopyToClipBoardAction> requestDelegate;
    QVariantList pasteBoardDocuments;
    QStringList moviefilePaths;
    bool imageFlag = false;
    bool videoFlag = false;
};

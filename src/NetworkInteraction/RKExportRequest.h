#pragma once

#include "NetworkInteraction/RKRequest.h"

// Writes one image document to an image file: "DocumentData" (the document), "ExportPath" (a file URL),
// "FileType" (the image type) and "Document" (its key, handed back). Completes with {"ExportPath",
// "Document"} once the file is written and fails with an error when nothing was written, so a caller never
// hands on a file that is not there. An export, once started, runs to its end: cancelling does nothing.
class RKExportRequest : public RKRequest {
public:
    void performRequest() override;
};

inline const QString kDocumentData = QStringLiteral("DocumentData");
inline const QString kExportPathKey = QStringLiteral("ExportPath");
inline const QString kFileTypeKey = QStringLiteral("FileType");
inline const QString kDocumentKeyInfo = QStringLiteral("Document");
inline const QString kExportRequestErrorDomain = QStringLiteral("RKExportRequest");

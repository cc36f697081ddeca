#pragma once

#include <QString>

#include <memory>

class RKDocument;

// The one factory that turns a media type (0 image, 1 movie) into a new document object.
class RKDocumentCreator {
public:
    static RKDocumentCreator &sharedDocumentCreator();

    RKDocumentCreator(const RKDocumentCreator &) = delete;
    RKDocumentCreator &operator=(const RKDocumentCreator &) = delete;

    // Null for a media type this program cannot make.
    std::shared_ptr<RKDocument> documentForType(int mediaType) const;
    // The same, made to import the file.
    std::shared_ptr<RKDocument> documentForType(int mediaType, const QString &importFilePath) const;

private:
    RKDocumentCreator() = default;
};

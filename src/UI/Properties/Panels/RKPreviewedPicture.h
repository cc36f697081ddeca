#pragma once

#include <QImage>
#include <memory>

class RKDocument;

// Which document's thumbnail an effect panel's previews show, so that the panel makes them again when
// another document is chosen or the picture of this one changed.
class RKPreviewedPicture {
public:
    void set(const std::shared_ptr<RKDocument> &document, const QImage &thumbnail)
    {
        mDocument = document;
        mThumbnail = thumbnail.cacheKey();
    }
    void clear() { mDocument.reset(); }
    // Whether the previews show this document's thumbnail as it is now.
    bool isOf(const std::shared_ptr<RKDocument> &document) const;

private:
    std::weak_ptr<RKDocument> mDocument;
    qint64 mThumbnail = 0;
};

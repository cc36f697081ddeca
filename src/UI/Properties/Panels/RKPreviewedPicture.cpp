/*
 * Matches previews to a live document and its thumbnail's QImage cache key; null never matches.
 */
#include "UI/Properties/Panels/RKPreviewedPicture.h"

#include "Document/RKDocument.h"

bool RKPreviewedPicture::isOf(const std::shared_ptr<RKDocument> &document) const
{
    return document && document == mDocument.lock() && document->getThumbnail().cacheKey() == mThumbnail;
}

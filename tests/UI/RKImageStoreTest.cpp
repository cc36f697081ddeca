/*
 * Tests that RKImageStore is a single shared object whose pictures load and are kept. Images are
 * compared by QImage::cacheKey(), which copies share as long as neither is modified, so equal keys
 * mean the same picture data and not merely equal pixels.
 */
#include "UI/RKImageStore.h"
#include "Global Declarations/QuartzUtilities.h"

#include <gtest/gtest.h>

TEST(RKImageStore, OneStoreWhosePiecesAreReadOnceAndArePresentUnderTheirNames)
{
    RKImageStore &store = RKImageStore::imageStore();
    EXPECT_EQ(&store, &RKImageStore::imageStore());
    using Accessor = QImage (RKImageStore::*)();
    // A table of member pointers puts all these accessors through the same two checks. A picture
    // read again on the second call would carry a new key and fail, even with identical pixels.
    for (const Accessor accessor :
         {&RKImageStore::bottomLeftImageForAppWindow, &RKImageStore::bottomMiddleImageForAppWindow,
          &RKImageStore::bottomRightImageForAppWindow, &RKImageStore::topLeftImageForAppWindow,
          &RKImageStore::topMiddleImageForAppWindow, &RKImageStore::topRightImageForAppWindow,
          &RKImageStore::topScrollBarEnableImage, &RKImageStore::topScrollBarDisableImage,
          &RKImageStore::middleScrollBarEnableImage, &RKImageStore::middleScrollBarDisableImage,
          &RKImageStore::bottomScrollBarEnableImage, &RKImageStore::bottomScrollBarDisableImage,
          &RKImageStore::thumbnailSelectionImage, &RKImageStore::loadingImage,
          &RKImageStore::notAvailableImage}) {
        const QImage first = (store.*accessor)();
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ((store.*accessor)().cacheKey(), first.cacheKey());
    }
    // The placeholder is the image cache's own entry.
    EXPECT_EQ(store.notAvailableImage().cacheKey(),
              GetCGImageNamed(QStringLiteral("NotAvailable.tiff")).cacheKey());
    EXPECT_EQ(store.topMiddleColorPattern().style(), Qt::TexturePattern);
    // Compares the size alone, so a pattern with other pixels of the same size would pass.
    EXPECT_EQ(store.topMiddleColorPattern().textureImage().size(), store.topMiddleImageForAppWindow().size());
}

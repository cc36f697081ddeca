/*
 * Checks what a finished upload puts on the clipboard and a few fixed facts about the sharing
 * sites. The upload's result maps each item's kPublishDocument to its address, and the returned
 * text and the clipboard must agree. The clipboard is shared by the whole process, so a known text
 * is set before each call.
 */
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKSiteIds.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

TEST(RKPublishUtilityTest, TheAddressesOfTheItemsGoToTheClipboardOnePerLine)
{
    const QList<QVariantMap> items = {{{kPublishDocument, QStringLiteral("1")}},
                                      {{kPublishDocument, QStringLiteral("2")}},
                                      {{kPublishDocument, QStringLiteral("3")}}};
    struct Case {
        const char *name;
        QVariantMap result;
        QString copied;
    };
    // In the first case document 2 has no address and is passed over without leaving an empty
    // line. In the second, kURLCanbeCopied names document 1 alone, which keeps out the address of
    // 2.
    const std::vector<Case> cases = {
        {"two of three",
         {{"1", "https://a.example/1"}, {"3", "https://a.example/3"}},
         QStringLiteral("https://a.example/1\nhttps://a.example/3")},
        {"only those it may copy",
         {{"1", "https://a.example/1"},
          {"2", "https://a.example/2"},
          {kURLCanbeCopied, QVariantMap{{"1", 1}}}},
         QStringLiteral("https://a.example/1")},
        {"a blank escaped",
         {{"2", "https://a.example/my file.png"}},
         QStringLiteral("https://a.example/my%20file.png")},
    };
    for (const Case &c : cases) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        EXPECT_EQ(RKPublishUtility::addURLsToClipboard(c.result, nullptr, items), c.copied) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied) << c.name;
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // With nothing to copy the clipboard is left alone, so the person keeps what was on it.
    EXPECT_TRUE(RKPublishUtility::addURLsToClipboard({}, nullptr, items).isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST(RKPublishUtilityTest, TheSitesFacts)
{
    EXPECT_EQ(RKPublishUtility::mediaTypeSupprotedForSite(kYouTubeSiteId), 1);
    EXPECT_EQ(RKPublishUtility::mediaTypeSupprotedForSite(kFlickrSiteId), 0);
    // An unknown site gets the same answer as Flickr, not an error.
    EXPECT_EQ(RKPublishUtility::mediaTypeSupprotedForSite(QStringLiteral("Unknown")), 0);
    EXPECT_TRUE(RKPublishUtility::isTOSRequiredForSite(kFlickrSiteId));
    EXPECT_FALSE(RKPublishUtility::isTOSRequiredForSite(kTumblrSiteId));
    EXPECT_TRUE(RKPublishUtility::shouldRedirectToPreferencesOnZeroLocationForSite(kSFTPSiteId));
    EXPECT_EQ(RKPublishUtility::siteNameForSite(kGoogleDriveSiteId), QStringLiteral("Google Drive"));
}

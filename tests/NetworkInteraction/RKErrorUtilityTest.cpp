/*
 * Checks how an error, a site id and, for alerts, a request type are turned into the texts a
 * person reads. Both tests walk a table of cases, call a static RKErrorUtility function that fills
 * QString out parameters, and compare the result with the localized form of the expected key, so
 * the expectations follow whatever language is loaded. The first test covers the title and message
 * of an alert, the second the single line shown for a failed upload item. The first also depends
 * on a network state set through a static call, which has to be set before the lookups and changed
 * back from 0 afterwards.
 */
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"

#include <gtest/gtest.h>

namespace {

// The domain is fixed to "test", so cases built here differ only by code and description. A rule
// that looks at the domain needs an error built directly, as the permission cases in the second
// test do.
platform::Error error(qint64 code, const QString &description = QStringLiteral("x"))
{
    return platform::Error::withDescription(QStringLiteral("test"), code, description);
}

} // namespace

TEST(RKErrorUtilityTest, TheFirstRuleThatHoldsChoosesTheTexts)
{
    // Fixes the network state for the whole table, because the same error can give other texts
    // when the state is 0, as the end of this test shows.
    RKErrorUtility::setNetworkActiveForTesting(1);
    struct Case {
        QString site;
        platform::Error error;
        int64_t type;
        const char *title;
        const char *message;
    };
    // The first rows keep site and error fixed and vary the type: an invalid-auth error on Flickr
    // gives the auth texts for type 1, the upload auth texts for type 5 and the internal error
    // texts for type 6. Later rows vary the code, the site or the description in the same way.
    const std::vector<Case> cases = {
        {kFlickrSiteId, error(1, kInvalidAuthError), 1, "Invalid Auth error title",
         "Invalid Auth  error message"},
        {kFlickrSiteId, error(1, kInvalidAuthError), 5, "Invalid Upload Auth error title",
         "Invalid Upload Auth error message"},
        {kFlickrSiteId, error(1, kInvalidAuthError), 6, "Internal error title", "Internal error message"},
        {kTumblrSiteId, error(1, kInvalidUserError), 1, "Internal error for auth title",
         "Internal error for auth message"},
        {kTumblrSiteId, error(-1009), 5, "Network_error_title", "Network_error_message"},
        {kEverNoteSiteid, error(9), 6, "Invalid Auth error title", "Authentication Expired error message"},
        {kDropboxSiteID, error(401), 1, "Insufficient dropbox permission error title",
         "Insufficient dropbox permission  error message"},
        {kGoogleDriveSiteId, error(3), 5, "Internal error title", "Internal error message"},
        // A sign-in the service no longer takes, whatever the request: the person signs in again.
        {kGoogleDriveSiteId, refusingSignIn(error(401)), 2, "Invalid Auth error title",
         "Invalid Auth  error message"},
        {kGoogleDriveSiteId, refusingSignIn(error(401)), 1, "Invalid Auth error title",
         "Invalid Auth  error message"},
        {kYouTubeSiteId, error(-1001), 1, "Internal error for Youtube auth title",
         "Youtube timeout error message"},
        {kYouTubeSiteId, error(-1001), 5, "Internal error title for youtube",
         "Internal error message for youtube"},
        {kFTPSiteId, error(9, QStringLiteral("NO ROUTE TO HOST")), 7, "FTP Network error title",
         "FTP Network error message"},
        {kFTPSiteId, error(6, QStringLiteral("Could not resolve host")), 5, "FTP Invalid Server Error Title",
         "FTP Invalid Server Error Message"},
        // Where the rules leave no text: the site's default texts, never a blank alert.
        {kFTPSiteId, error(9), 1, "FTP Default error title", "FTP Default error message"},
        {kFTPSiteId, error(553), 5, "FTP Default error title", "FTP Default error message"},
        {kSFTPSiteId, error(6), 1, "SFTP Network error title", "SFTP Network error message"},
        {QStringLiteral("SomePluginSite"), error(3), 5, "Internal error title", "Internal error message"},
    };
    for (const Case &c : cases) {
        QString message, title;
        // The message comes before the title. Both are QString references, so swapping them would
        // still compile.
        RKErrorUtility::setErrorMessage(message, title, c.error, c.site, c.type);
        EXPECT_EQ(title, platform::localized(QString::fromLatin1(c.title)))
            << c.site.toStdString() << " " << c.title;
        // The localized message may hold a placeholder that the utility fills in, so only the part
        // before the first percent sign is compared. A text such as "Sign in to %1 again" would be
        // checked as "Sign in to ".
        EXPECT_TRUE(
            message.startsWith(platform::localized(QString::fromLatin1(c.message)).section(u'%', 0, 0)))
            << c.site.toStdString() << " " << c.message << ": " << message.toStdString();
        // Needed besides the comparison above, which two empty titles would also pass.
        EXPECT_FALSE(title.isEmpty());
        EXPECT_FALSE(message.contains(QStringLiteral("%1"))) << message.toStdString();
    }
    RKErrorUtility::setNetworkActiveForTesting(0);
    QString message, title;
    // Error 6 with this description gave "FTP Invalid Server Error Title" in the table. With the
    // state at 0 the same call gives the network title, so the state outranks the description.
    RKErrorUtility::setErrorMessage(message, title, error(6, QStringLiteral("Could not resolve host")),
                                    kFTPSiteId, 5);
    EXPECT_EQ(title, platform::localized(QStringLiteral("FTP Network error title")));
    // The setting is made through a static call, so the 0 above would otherwise carry over into
    // tests run later in the same process.
    RKErrorUtility::setNetworkActiveForTesting(-1);
}

TEST(RKErrorUtilityTest, EveryFailedItemGetsALine)
{
    // The line is the finished text and not a key, since some cases expect the error's own
    // description and others a localized text with the service name already filled in.
    struct Case {
        QString site;
        platform::Error error;
        QString line;
    };
    // Code 403 on Google Drive appears twice: in the permission domain it gives the permission
    // line, in the "test" domain the auth line. A refused sign-in gives the auth line even in the
    // permission domain. For the unknown site, code 3 gives the internal error line unless the
    // description is kImageNotFoundError, which gives the missing file line.
    const std::vector<Case> cases = {
        {kTumblrSiteId, error(3, QStringLiteral("The blog refused it")),
         QStringLiteral("The blog refused it")},
        {kEverNoteSiteid, error(10), platform::localized(QStringLiteral("Duplicate note error message"))},
        {kGoogleDriveSiteId,
         refusingSignIn(
             platform::Error::withDescription(kGoogleDrivePermissionError, 401, QStringLiteral("x"))),
         platform::localized(QStringLiteral("Auth error for upload")).arg(QStringLiteral("Google Drive"))},
        {kGoogleDriveSiteId,
         platform::Error::withDescription(kGoogleDrivePermissionError, 403, QStringLiteral("x")),
         platform::localized(QStringLiteral("Upload Permission Error")).arg(QStringLiteral("Google Drive"))},
        {kGoogleDriveSiteId, error(403),
         platform::localized(QStringLiteral("Auth error for upload")).arg(QStringLiteral("Google Drive"))},
        {kGoogleDriveSiteId, error(-1004),
         platform::localized(QStringLiteral("Network connection error for upload"))},
        {kGoogleDriveSiteId, error(500), platform::localized(QStringLiteral("Internal error for upload"))},
        {kSFTPSiteId, error(5), platform::localized(QStringLiteral("Duplicate Folder error title"))},
        {QStringLiteral("SomePluginSite"), error(3),
         platform::localized(QStringLiteral("Internal error for upload"))},
        {QStringLiteral("SomePluginSite"), error(3, kImageNotFoundError),
         platform::localized(QStringLiteral("File missing error for upload"))},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that a case leaving it untouched is compared as empty and
        // not with the previous case's text.
        QString line;
        RKErrorUtility::setUploadErrorMessage(line, c.error, c.site);
        EXPECT_EQ(line, c.line) << c.site.toStdString();
    }
}

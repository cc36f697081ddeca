#pragma once

#include <QString>

// The fixed identifiers of the publishing destinations. Accounts, the plug-ins' token stores and the share
// history store them: they never change.
inline const QString kFTPSiteId = QStringLiteral("FTP");
inline const QString kSFTPSiteId = QStringLiteral("SFTP");
inline const QString kFlickrSiteId = QStringLiteral("Flickr");
inline const QString kYouTubeSiteId = QStringLiteral("YouTube");
inline const QString kEverNoteSiteid = QStringLiteral("Evernote");
inline const QString kTumblrSiteId = QStringLiteral("Tumblr");
inline const QString kDropboxSiteID = QStringLiteral("Dropbox");
inline const QString kGoogleDriveSiteId = QStringLiteral("GoogleDrive");
inline const QString kFacebookSiteId = QStringLiteral("Facebook");
inline const QString kTwitterSiteId = QStringLiteral("Twitter");
inline const QString kVimeoSiteId = QStringLiteral("Vimeo");
inline const QString kMessagesSiteId = QStringLiteral("Messages");
inline const QString kAirDropSiteId = QStringLiteral("AirDrop");

// Display names passed to the error texts.
inline const QString kFlickr = QStringLiteral("Flickr");
inline const QString kTumblr = QStringLiteral("Tumblr");
inline const QString kEvernote = QStringLiteral("Evernote");
inline const QString kDropbox = QStringLiteral("Dropbox");
inline const QString kGoogleDrive = QStringLiteral("Google Drive");

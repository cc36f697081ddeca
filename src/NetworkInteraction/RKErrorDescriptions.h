#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QVariantMap>

// What accounts and plug-ins put into an error's description to name a service's reason; the error texts
// are chosen by these values.
inline const QString kNetworkConnectionError = QStringLiteral("NetworkConnectionError");
inline const QString kInvalidUserError = QStringLiteral("Invalid User");
inline const QString kInvalidAuthError = QStringLiteral("InvalidAuthError");
inline const QString kInsufficientPermissionError = QStringLiteral("InsufficientPermissionError");
inline const QString kAlbumNotFoundError = QStringLiteral("AlbumNotFoundError");
inline const QString kMaxAlbumCountError = QStringLiteral("MaxAlbumCountError");
inline const QString kUploadLimitError = QStringLiteral("User exceeded upload limit");
inline const QString kImageNotFoundError = QStringLiteral("ImageNotFoundError");
inline const QString kServiceTemporarilyUnavailableError =
    QStringLiteral("ServiceTemporarilyUnavailableError");
inline const QString kBadRequestError = QStringLiteral("BadRequestError");
inline const QString kVideoSizeExceedsError = QStringLiteral("VideoSizeExceedsMaximumSizeError");
inline const QString kMaximumPlayDurationError = QStringLiteral("VideoPlayDurationExceedsMaximumLimit");
inline const QString kInvalidVideoFormatError = QStringLiteral("Unsupported video format");
inline const QString kVideoFileDoesNotExistError = QStringLiteral("VideoFileDoesnotExist");

// The domain under which the Drive client reports its service's errors.
inline const QString kGoogleDrivePermissionError = QStringLiteral("com.google.GTLRServiceDomain");
// Searched, ignoring case, in the descriptions of FTP errors.
inline const QString kFTPNetworkErrorDesc = QStringLiteral("No route to host");
inline const QString kFTPServerErrorDesc = QStringLiteral("resolve host");
// The code of a lost connection that the program reports itself (the domain is kNetworkConnectionError).
constexpr qint64 kNetworkConnectionErrorCode = -2;

// An entry (true) of an error's details by which a plug-in says its service no longer takes the
// account's sign-in (it expired, or was taken back): the account is then signed out, so that the person
// signs in again from the settings view. A service without a documented refresh ends this way.
inline const QString kSignInRefusedKey = QStringLiteral("SignInRefused");

// Whether the error says so.
inline bool isSignInRefused(const QVariantMap &userInfo)
{
    return userInfo.value(kSignInRefusedKey).toBool();
}

// The error, saying so.
inline platform::Error refusingSignIn(const platform::Error &error)
{
    QVariantMap details = error.userInfo();
    details.insert(kSignInRefusedKey, true);
    return platform::Error(error.domain(), error.code(), details);
}

// The rows of a failed upload: the item's error and its document's title.
inline const QString kErrorDetails = QStringLiteral("ErrorDetails");
inline const QString kFailedDocTitle = QStringLiteral("FailedDocTitle");

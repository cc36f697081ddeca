#pragma once

// The element names and the current format version shared with the annotations.
#include "Capture/RKCaptureProtocols.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"

#include <QString>

// Names of the document package's members, the keys of its two property lists, the document XML's root
// and the notifications documents post. Stored files and observers rely on every text exactly as written.

// Package members.
inline const QString kDocumentExtension = QStringLiteral("ravik");
// Where an import builds a package before it is renamed into place whole, inside the library folder.
inline const QString kImportStagingFolder = QStringLiteral(".Importing");
inline const QString kSummaryPlist = QStringLiteral("/Summary.plist");
inline const QString kRavikXmlFile = QStringLiteral("/RavikDocument.xml");
inline const QString kDocumentPropertiesFileName = QStringLiteral("documentProperties.plist");
inline const QString kThumbnailImageFolder = QStringLiteral("Thumbnail");
inline const QString kOriginalImageFolder = QStringLiteral("Original");
inline const QString kOriginalMovieFolder = QStringLiteral("Original");
inline const QString kThumbnailName = QStringLiteral("Thumbnail");
inline const QString kBackupImageName = QStringLiteral("Ravik_Original_Image.png");
inline const QString kWebArchiveExtension = QStringLiteral("webarchive");

// Summary.plist keys.
inline const QString kDocName = QStringLiteral("DocumentName");
inline const QString kDocCreationDate = QStringLiteral("DocumentCreationDate");
inline const QString kDocType = QStringLiteral("DocumentType");
inline const QString kDocMediaType = QStringLiteral("DocumentMediaType");
inline const QString kDocTitle = QStringLiteral("DocumentTitle");
inline const QString kDocURL = QStringLiteral("DocumentURL");
inline const QString kDocDescription = QStringLiteral("DocumentDescription");
inline const QString kDocTags = QStringLiteral("DocumentTags");
inline const QString kDocPublishType = QStringLiteral("DocumentPublishType");
inline const QString kDocSize = QStringLiteral("DocumentSize");
inline const QString kDocDuration = QStringLiteral("DocumentDuration");
// Summary keys that the library database's records use as they stand.
inline const QString kDocUploadURL = QStringLiteral("DocUploadURL");
inline const QString kMovieName = QStringLiteral("MovieName");

// documentProperties.plist keys.
inline const QString kZoomRatioInPercentage = QStringLiteral("ZoomRatioInPercentage");
inline const QString kCustomZoomed = QStringLiteral("IsCustomZoomed");
inline const QString kScrollPointRatio = QStringLiteral("ScrollPointRatio");
inline constexpr double kMinimumZoomPercentage = 12.5;

// The document XML.
inline const QString kRavikDocumentName = QStringLiteral("RavikDocument");
inline const QString kDocumentVersionKey = QStringLiteral("DocumentVersionKey");

// Media types and the localisation key of a new record's title.
inline constexpr int kDocumentMediaTypeImage = 0;
inline constexpr int kDocumentMediaTypeMovie = 1;
inline const QString kDefaultDocTitle = QStringLiteral("untitled");

// Export parameters.
inline const QString kExportURL = QStringLiteral("ExportURL");
inline const QString kExportType = QStringLiteral("ExportType");

// Errors.
inline const QString kDocumentNotFoundErrorMsg = QStringLiteral("DocumentNotFoundErrorMsg");
inline const QString kDocumentOfNewerVersionErrorMsg = QStringLiteral("DocumentOfNewerVersionErrorMsg");
// The system's code for a full disk; such a load error is reported as a save error.
inline constexpr qint64 kDiskFullErrorCode = -34;

// Settings read by documents ("PackageLoaction " keeps its trailing blank).
inline const QString kSaveWebArchiveState = QStringLiteral("SaveWebArchiveState");
inline const QString kPackageLocation = QStringLiteral("PackageLoaction ");

// Notifications and their user-info keys.
inline const QString KDocumentIsSavedNotification = QStringLiteral("DocumentIsSavedNotification");
inline const QString KErrorWhileSavingDocumentNotification =
    QStringLiteral("ErrorWhileSavingDocumentNotification");
inline const QString kDocumentLoadError = QStringLiteral("kDocumentLoadError");
inline const QString kSaveDocumentPropertiesNotification =
    QStringLiteral("SaveDocumentPropertiesNotification");
inline const QString kDocumentIsImported = QStringLiteral("DocumentIsImported");
inline const QString kProgressNotification = QStringLiteral("ProgressNotification");
inline const QString kDocumentIsLoadedNotification = QStringLiteral("DocumentIsLoaded");
// Posted, before the loaded notification, when a document's content is ready to be shown.
inline const QString kSetActiveDocumentNotification = QStringLiteral("SetActiveDocumentSettingNotification");
inline const QString kStatus = QStringLiteral("Status");
inline const QString KProgressType = QStringLiteral("ProgressType");
inline const QString kDocumentSharedByIsUpdatedNotification =
    QStringLiteral("DocumentSharedByIsUpdatedNotification");
inline const QString kDocumentUpdateState = QStringLiteral("kDocumentUpdateState");

#pragma once

// The summary keys that are also record keys ("DocUploadURL", "MovieName").
#include "Document/RKDocumentKeys.h"

#include <QString>

// Keys of the document, collection and rule records that cross the library database interface.

inline const QString kDocumentKey = QStringLiteral("DocumentKey");
inline const QString kDocumentName = QStringLiteral("DocumentName");
inline const QString kDocumentType = QStringLiteral("DocumentType");
inline const QString kDocumentState = QStringLiteral("DocumentState");
inline const QString kDocumentCreationDate = QStringLiteral("DocumentCreationDate");
inline const QString kDocumentIsAnnotated = QStringLiteral("DocumentIsAnnotated");
inline const QString kDocumentDescription = QStringLiteral("DocumentDescription");
inline const QString kDocumentURL = QStringLiteral("DocumentURL");
inline const QString kDocumentTags = QStringLiteral("DocumentTags");
inline const QString kDocumentPublishType = QStringLiteral("DocumentPublishType");
inline const QString kDocumentMediaType = QStringLiteral("DocumentMediaType");
inline const QString kDocumentTitle = QStringLiteral("DocumentTitle");
inline const QString kDocumentSize = QStringLiteral("DocumentSize");
inline const QString kDocumentDuration = QStringLiteral("DocumentDuration");
inline const QString kDocumentDurationString = QStringLiteral("DocumentDurationString");

inline const QString kCollectionKey = QStringLiteral("CollectionKey");
inline const QString kCollectionName = QStringLiteral("CollectionName");
inline const QString kCollectionType = QStringLiteral("CollectionType");
inline const QString kSmartRules = QStringLiteral("SmartRules");
inline const QString kDocumentCount = QStringLiteral("DocumentCount");

inline const QString kSmartFilterSelection = QStringLiteral("Smart_FilterSelection");
inline const QString kSmartFilterList = QStringLiteral("Smart_FilterList");
inline const QString kSmartFilter = QStringLiteral("Smart_Filter");
inline const QString kSmartOption = QStringLiteral("Smart_Option");
inline const QString kSmartValue = QStringLiteral("Smart_Value");

// The versions this program writes into the RavikInfo row.
inline const QString kDatabaseAppName = QStringLiteral("Ravik 4.0");
inline const QString kCurrentDatabaseVersion = QStringLiteral("4.0");
inline const QString kCurrentPredefinedCollectionVersion = QStringLiteral("7.0");

// The text form of creation dates in the database, local time (2014-03-05 17:04:09.250).
inline const QString kDatabaseDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform {
class UserDefaults;
}

// Names and package paths of the documents the helper saves into the library by itself: the settings'
// prefix, optionally followed by a time stamp, made unique against the names in use and the packages in
// the library's Images and Videos folders.
class RKDocumentPathGenerator {
public:
    explicit RKDocumentPathGenerator(platform::UserDefaults &defaults);

    void setDocumentNamesList(const QStringList &names) { mDocumentNamesList = names; }
    const QStringList &documentNamesList() const { return mDocumentNamesList; }

    // "yyyy-MM-dd_hh-mm-ss_a" of the date in the local time zone, with the AM/PM marker.
    static QString timeStamp(const QDateTime &date);
    QString documentNameForDocumentWithCreationDate(const QDateTime &date = QDateTime());
    QString generateUniqueNameForDocumentGivenName(const QString &name) const;
    // The new package's path (media type 1 movie, else image); records the name. Empty when the library
    // folder cannot be made.
    QString documentPathForMediaType(int mediaType, const QDateTime &date = QDateTime());

    QString libraryLocation() const;

private:
    platform::UserDefaults &mDefaults;
    QStringList mDocumentNamesList;
};

#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"

#include <QString>

// Uploads one exported file as a new note of the chosen notebook, the file attached with its own type,
// and, when the person wants the link, shares the note and answers its public address. A file that is
// not there fails the upload at once.
class RKEvernoteSharing : public RKSiteRequestBase {
public:
    void performRequest() override;

    // The type the file is declared with: read from the file itself (a picture is never sent as a movie).
    static QString mime(const QString &path);
    // The note's public address.
    static QString shareUrl(const QString &host, const QString &shard, const QString &noteGuid,
                            const QString &key);
};

// The uploader of every item, pictures and movies alike.
class RKEvernoteVideoUploader : public RKEvernoteSharing {};

#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

// The words a person sees for a failed publishing request: a title and a message for an alert by site,
// request type and error, and a one-line message for one failed item of an upload. Where the rules of a
// site give no text (and for a site outside them) the site's own default texts are used, never a blank.
class RKErrorUtility {
public:
    static void setErrorMessage(QString &message, QString &title, const platform::Error &error,
                                const QString &site, int64_t requestType);
    static void setUploadErrorMessage(QString &message, const platform::Error &error, const QString &site);

    // Whether the shared network monitor reports the network up (the FTP rules ask it); tests set it.
    static void setNetworkActiveForTesting(int active);
};

#pragma once

#include <QVariantMap>

// The web addresses of files uploaded to an FTP or SFTP server: the account's web address (or the server's
// own address), the destination folder when the account appends it, and each file's name. No state.
class RKFtpSftpUtility {
public:
    // Every entry of the upload result (document key to uploaded file, and "FilePath") becomes an address;
    // "AlbunURL" is the folder's address, ending in "/".
    static QVariantMap successInfoModifiedWithWebAddress(const QVariantMap &successInfo,
                                                         const QVariantMap &accountInfo);
};

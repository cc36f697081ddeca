#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

// Account secrets kept as generic passwords of the desktop's keyring, by service (the account's site
// name) and account (its identifier). An add replaces the old secret in one step and tells when it
// failed, so an account is never shown as saved with its secret lost.
class KeyChainCreator {
public:
    static bool addToKeyChainUser(const QString &account, const QString &password, const QString &service,
                                  platform::Error *error = nullptr);
    // Replaces password with the stored one when there is an item; leaves it untouched otherwise. Items
    // written under the first 11 bytes of a longer service name are found too.
    static bool getFromKeyChainUser(const QString &account, QString &password, const QString &service);
    static bool removeFromKeyChainUser(const QString &account, const QString &service,
                                       platform::Error *error = nullptr);
};

#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <optional>

namespace platform {

// Generic passwords in the desktop's Secret Service (the user's default collection), addressed by a
// service and an account name. Calls block on the session bus (and on an unlock prompt): run them off the
// main thread where a person waits. Without a Secret Service every call fails with the error filled in;
// nothing ever falls back to a file.
namespace keychain {

// Stores the password, replacing the item of the same service and account in one step.
bool storePassword(const QString &service, const QString &account, const QString &password,
                   Error *error = nullptr);
// The password, or nothing when there is no item (error stays empty) or the service cannot be asked.
std::optional<QString> findPassword(const QString &service, const QString &account, Error *error = nullptr);
// True when the item is gone (also when there was none).
bool deletePassword(const QString &service, const QString &account, Error *error = nullptr);

// Drops the connection to the Secret Service, so the next call finds the bus anew (tests that start a
// service of their own).
void disconnect();

inline const QString kKeychainErrorDomain = QStringLiteral("Keychain");

} // namespace keychain
} // namespace platform

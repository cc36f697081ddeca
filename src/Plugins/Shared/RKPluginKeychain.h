#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <optional>

// The keyring as the plug-ins use it: every call is made on the main thread, whichever thread asks (the
// desktop's Secret Service client keeps its connection on the thread that first used it, and a worker
// that has ended no longer serves it).
namespace RKPluginKeychain {

bool storePassword(const QString &service, const QString &account, const QString &password,
                   platform::Error *error = nullptr);
std::optional<QString> findPassword(const QString &service, const QString &account,
                                    platform::Error *error = nullptr);
bool deletePassword(const QString &service, const QString &account);

} // namespace RKPluginKeychain

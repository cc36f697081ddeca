#pragma once

#include "BFAppPromote/BFAppPromote.h"

#include <QHash>
#include <QList>
#include <QUrl>

namespace testsupport {

// Hands the promotion kit settings kept in the test and an opener that only notes the addresses; texts
// pass through localized.
inline void installPromotionHost(QHash<QString, qint64> &settings, QList<QUrl> &opened,
                                 std::function<QString(const QString &)> localized,
                                 bool openerSucceeds = true)
{
    BFAppPromoteHost host;
    host.integerForKey = [&settings](const QString &key) -> std::optional<qint64> {
        return settings.contains(key) ? std::optional<qint64>(settings.value(key)) : std::nullopt;
    };
    host.setInteger = [&settings](qint64 value, const QString &key) { settings.insert(key, value); };
    host.removeKey = [&settings](const QString &key) { settings.remove(key); };
    host.openUrl = [&opened, openerSucceeds](const QUrl &address) {
        opened.append(address);
        return openerSucceeds;
    };
    host.localized = std::move(localized);
    BFAppPromoteHost::install(std::move(host));
}

} // namespace testsupport

/*
 * Keeps what each Notify call asked to show and hands out copies under the same lock, so a test
 * can read while calls come in.
 */
#include "support/FakeNotifications.h"

namespace testsupport {

QList<FakeNotifications::Notice> FakeNotifications::notices() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mNotices;
}

uint FakeNotifications::Notify(const QString &application, uint, const QString &, const QString &summary,
                               const QString &body, const QStringList &actions, const QVariantMap &, int)
{
    std::lock_guard<std::mutex> guard(mLock);
    mNotices.append({application, summary, body, int(actions.size())});
    // The new count is the id: 1, then 2.
    return uint(mNotices.size());
}

} // namespace testsupport

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

// Tells when this program's login session stops being the one at the screen (another user switched in)
// and when it is again, from logind's "Active" property of the session on the system bus. The session is
// taken as active until logind says otherwise.
class SessionWatcher : public QObject {
    Q_OBJECT

public:
    // Null without a system bus or a session of this process that logind knows (logged).
    static std::unique_ptr<SessionWatcher> watch(std::function<void(bool active)> changed);
    ~SessionWatcher() override;

    QString sessionPath() const { return mPath; }

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated);

private:
    SessionWatcher(QString path, std::function<void(bool)> changed);

    QString mPath;
    std::function<void(bool)> mChanged;
    bool mActive = true;
};

} // namespace platform

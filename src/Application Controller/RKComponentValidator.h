#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace platform {
class UserDefaults;
}

inline const QString kServiceInfo = QStringLiteral("ServiceInfo");
inline const QString kErrorTitle = QStringLiteral("ErrorTitle");
inline const QString kErrorDescription = QStringLiteral("ErrorDescription");

// Looks for other makers' components known to break capturing, at the paths the service information
// lists, and shows the ones found in a modal list. The list of known components is data (the
// "ServiceInfo" setting, the built-in list until a refresh replaced it), so it can name this desktop's
// components; the refresh asks a server only when the bundle names one.
class RKComponentValidator {
public:
    // Shows the components found; the standard one is a modal list with an OK button.
    using Presenter = std::function<void(const QVariantList &found)>;

    explicit RKComponentValidator(platform::UserDefaults &defaults);

    static QVariantMap defaultServiceInfo();
    static QVariantMap componentInfoWithName(const QString &name, const QStringList &paths,
                                             const QString &version, const QString &bundleId,
                                             const QString &osVersion);

    void scanForHazardeousComponents();
    // The components of the service information found on this computer, one row per path.
    QVariantList foundComponents() const;
    void retriveServiceInfoIfRequired();

    void setPresenter(Presenter presenter) { mPresenter = std::move(presenter); }
    // The running system's version ("major.minor"); replaceable in tests.
    void setSystemVersion(QString version) { mSystemVersion = std::move(version); }

private:
    platform::UserDefaults &mDefaults;
    Presenter mPresenter;
    QString mSystemVersion;
};

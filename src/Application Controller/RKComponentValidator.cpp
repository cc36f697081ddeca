/*
 * Compares a list of known components with what is installed on disk and hands any matches to a
 * presenter, which by default is a modal list. The list comes from the ServiceInfo setting, or
 * from the built-in one when that setting is empty. An entry yields a row for a path only if the
 * running system is new enough and the bundle there passes the entry's version and identifier
 * tests. A scan presents its findings first and then checks whether the list is due for a refresh,
 * so with the modal presenter that check waits until the list is closed.
 */
#include "Application Controller/RKComponentValidator.h"

#include "Global Declarations/RKSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VersionComparator.h"
#include "UI/RKErrorListDisplayController.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// These strings are the keys of the stored settings and of each list entry, so stored data is
// found only while they keep exactly this spelling.
const QString kServiceInfoVersion = QStringLiteral("ServiceInfoVersion");
const QString kIncompatibleComponentsInfo = QStringLiteral("IncompatibleComponentsInfo");
const QString kComponentName = QStringLiteral("ComponentName");
const QString kComponentPaths = QStringLiteral("ComponentPaths");
const QString kComponentVersion = QStringLiteral("ComponentVersion");
const QString kComponentBundleId = QStringLiteral("ComponentBundleId");
const QString kComponentOSVersion = QStringLiteral("ComponentOSVersion");
const QString kNextServiceInfoRetrivalDate = QStringLiteral("NextServiceInfoRetrivalDate");

// The list of components found, over the program's windows until OK is pressed.
void showFoundList(const QVariantList &found)
{
    RKErrorListDisplayController list;
    list.setErrorDetailsArray(found);
    list.customizeErrorTitlestring(platform::localized(QStringLiteral("Incompatible_Components_Title")));
    list.customizeErrorBodyString(platform::localized(QStringLiteral("Incompatible_Components_Description")));
    list.runModal();
}

// The number packs the minor version into its last two decimal digits: 1009 gives "10.9" and 1010
// gives "10.10".
QString runningSystemVersion()
{
    // The product's own major and minor version: compared as versions, 10.10 is newer than 10.9.
    const int version = RKSystem::getVersion();
    return QStringLiteral("%1.%2").arg(version / 100).arg(version % 100);
}

} // namespace

// The settings are held by reference and must outlive the validator.
RKComponentValidator::RKComponentValidator(platform::UserDefaults &defaults)
    : mDefaults(defaults), mPresenter(showFoundList), mSystemVersion(runningSystemVersion())
{
}

// An empty argument leaves its key out, and foundComponents() reads a missing version, identifier
// or system version as no restriction. Missing paths are different: with nowhere to look, the
// entry can never match.
QVariantMap RKComponentValidator::componentInfoWithName(const QString &name, const QStringList &paths,
                                                        const QString &version, const QString &bundleId,
                                                        const QString &osVersion)
{
    QVariantMap entry;
    if (!name.isEmpty())
        entry.insert(kComponentName, name);
    if (!paths.isEmpty())
        entry.insert(kComponentPaths, paths);
    if (!version.isEmpty())
        entry.insert(kComponentVersion, version);
    if (!bundleId.isEmpty())
        entry.insert(kComponentBundleId, bundleId);
    if (!osVersion.isEmpty())
        entry.insert(kComponentOSVersion, osVersion);
    return entry;
}

QVariantMap RKComponentValidator::defaultServiceInfo()
{
    return {{kServiceInfoVersion, QStringLiteral("1.0")},
            {kIncompatibleComponentsInfo,
             QVariantList{
                 componentInfoWithName(QStringLiteral("3ivxVideoCodec"),
                                       {QStringLiteral("/System/Library/QuickTime/3ivxVideoCodec.component"),
                                        QStringLiteral("/Library/QuickTime/3ivxVideoCodec.component")},
                                       QStringLiteral("503.49"), QStringLiteral("com.3ivx.videocodec"),
                                       QStringLiteral("10.7")),
                 componentInfoWithName(QStringLiteral("SoftVDigX"),
                                       {QStringLiteral("/System/Library/QuickTime/SoftVDigX.component"),
                                        QStringLiteral("/Library/QuickTime/SoftVDigX.component")},
                                       QStringLiteral("1.0.1"), QStringLiteral("com.kinoni.epoccammac"),
                                       QStringLiteral("10.6"))}}};
}

QVariantList RKComponentValidator::foundComponents() const
{
    // A missing setting converts to an empty map. A stored map that is not empty replaces the
    // built-in list completely, the two are not merged.
    QVariantMap info = mDefaults.objectForKey(kServiceInfo).toMap();
    // Until a refresh stored a list, the built-in one holds.
    if (info.isEmpty())
        info = defaultServiceInfo();
    QVariantList found;
    for (const QVariant &item : info.value(kIncompatibleComponentsInfo).toList()) {
        const QVariantMap entry = item.toMap();
        // The listed system version is the lowest one the entry applies to: an entry with 10.7 is
        // skipped on 10.6 and checked on 10.7 and later.
        if (entry.contains(kComponentOSVersion) &&
            platform::compareVersions(mSystemVersion, entry.value(kComponentOSVersion).toString()) < 0)
            continue;
        for (const QString &path : entry.value(kComponentPaths).toStringList()) {
            // A bundle is a directory, so a plain file or a missing path is passed over.
            if (!QFileInfo(path).isDir())
                continue;
            const platform::Bundle bundle(path);
            if (bundle.infoDictionary().isEmpty())
                continue;
            const QString installed =
                bundle.objectForInfoDictionaryKey(platform::kBundleVersionKey).toString();
            // The listed version is the newest one reported: with 503.49 listed, an installed
            // 503.48 or 503.49 matches and 503.50 does not.
            const bool versionMatches =
                !entry.contains(kComponentVersion) ||
                platform::compareVersions(installed, entry.value(kComponentVersion).toString()) <= 0;
            const bool identifierMatches =
                !entry.contains(kComponentBundleId) ||
                entry.value(kComponentBundleId).toString() == bundle.bundleIdentifier();
            if (versionMatches && identifierMatches)
                found.append(
                    QVariantMap{{kErrorTitle, entry.value(kComponentName)}, {kErrorDescription, path}});
        }
    }
    return found;
}

void RKComponentValidator::scanForHazardeousComponents()
{
    const QVariantList found = foundComponents();
    // The presenter can be replaced, also by an empty function, and calling an empty std::function
    // would throw.
    if (!found.isEmpty() && mPresenter)
        mPresenter(found);
    retriveServiceInfoIfRequired();
}

void RKComponentValidator::retriveServiceInfoIfRequired()
{
    // A date that was never stored is invalid and does not hold the refresh back; only a valid
    // date still in the future does.
    const QDateTime next = mDefaults.objectForKey(kNextServiceInfoRetrivalDate).toDateTime();
    if (next.isValid() && next > QDateTime::currentDateTime())
        return;
    // The list is asked of a server only when the bundle names one; this build names none.
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("RKSoftwareUpdate"),
                                                                        QStringLiteral("plist"));
    const QString server = path.isEmpty() ? QString()
                                          : platform::PropertyList::readFile(path)
                                                .toMap()
                                                .value(QStringLiteral("ServiceInfoPath"))
                                                .toString();
    if (server.isEmpty())
        return;
    qInfo("a service information server is named but its fetch is not built: %s", qPrintable(server));
}

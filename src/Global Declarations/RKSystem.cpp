#include "Global Declarations/RKSystem.h"

#include "Platform/System/MachineIdentity.h"
#include "Platform/System/SleepInhibitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

namespace {

// The leading decimal digits of a text as a number, 0 when it starts with none (how version parts read).
int leadingInteger(QStringView text)
{
    text = text.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    bool ok = false;
    const int value = text.left(end).toInt(&ok);
    return ok ? value : 0;
}

QString productVersion()
{
    if (qEnvironmentVariableIsSet(qPrintable(kProductVersionEnvironmentKey)))
        return qEnvironmentVariable(qPrintable(kProductVersionEnvironmentKey));
    return kDefaultProductVersion;
}

bool screenIsRetina(const QScreen *screen)
{
    return screen && screen->devicePixelRatio() >= 2.0;
}

} // namespace

int RKSystem::versionNumberFromProductVersion(const QString &productVersion)
{
    if (productVersion.trimmed().isEmpty())
        return 0;
    // A version without a minor part ("11") reads as minor 0.
    const QList<QStringView> parts = QStringView(productVersion).split(u'.');
    const int major = leadingInteger(parts.value(0));
    const int minor = parts.size() > 1 ? leadingInteger(parts.at(1)) : 0;
    return major * 100 + minor;
}

int RKSystem::versionIndexFromVersionNumber(int versionNumber)
{
    if (versionNumber < 1006)
        return 0;
    if (versionNumber >= 1010)
        return 5;
    return versionNumber - 1005;
}

int RKSystem::getVersion()
{
    return versionNumberFromProductVersion(productVersion());
}

int RKSystem::OSVersion()
{
    return versionIndexFromVersionNumber(getVersion());
}

QString RKSystem::OSVersionString()
{
    return QString::asprintf("%2f", getVersion() / 100.0);
}

bool RKSystem::isOSGreaterThanOrEqual(int index)
{
    return OSVersion() >= index;
}

bool RKSystem::isOSLessThan(int index)
{
    return OSVersion() < index;
}

std::shared_ptr<RKSystemActivity> RKSystem::beginSleepDisabledActivityWithReason(const QString &reason)
{
    const QString application = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("Ravik")
                                    : QCoreApplication::applicationName();
    const std::optional<uint32_t> cookie = platform::SleepInhibitor::inhibit(application, reason);
    if (!cookie)
        return nullptr;
    auto activity = std::make_shared<RKSystemActivity>();
    activity->setAssertionId(*cookie);
    return activity;
}

void RKSystem::endSystemActivity(const std::shared_ptr<RKSystemActivity> &activity)
{
    if (activity)
        platform::SleepInhibitor::release(activity->assertionId());
}

void CopySerialNumber(QString *serialNumber)
{
    if (serialNumber)
        *serialNumber = platform::machineSerialNumber();
}

bool isTargetDisplayRetina(uint32_t displayId)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (displayId >= uint32_t(screens.size()))
        return false;
    return screenIsRetina(screens.at(qsizetype(displayId)));
}

bool isDisplayRetina()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary && isTargetDisplayRetina(uint32_t(QGuiApplication::screens().indexOf(primary)));
}

bool isMainScreenRetina()
{
    const QWindow *focus = QGuiApplication::focusWindow();
    const QScreen *screen = focus ? focus->screen() : QGuiApplication::primaryScreen();
    return screenIsRetina(screen);
}

QColorSpace CreateSystemColorSpace()
{
    // Qt reports no colour profile for X11 screens; the desktop's working space is sRGB.
    return QColorSpace(QColorSpace::SRgb);
}

/*
 * Gathers a plain-text description of the program and computer for the clipboard. systemReport
 * collects one line for each fact and leaves out several that are unavailable; reportFromLines
 * then removes lines with private content and puts the version on top. The filtering works on
 * whole lines, so every fact has to stay on a line of its own.
 */
#include "Application Controller/RKApplicationInfo.h"

#include "Global Declarations/RKAppInfo.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/System/MachineIdentity.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

namespace {

// A file that cannot be opened reads as empty, so its facts are merely left out.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value after "key" up to the line's end, in a "key: value" or "key=value" file.
QString valueOf(const QString &text, const QString &key)
{
    // The key includes its separator: with "PRETTY_NAME=", the line PRETTY_NAME="Linux 1" gives
    // Linux 1. The first matching line decides.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().remove(QLatin1Char('"'));
    return {};
}

} // namespace

QString RKApplicationInfo::getAppversion()
{
    return RKAppInfo::initWithInfoDictionary(platform::Bundle::mainBundle().infoDictionary())->appVersion();
}

// Drops each line that contains the key anywhere, matching case, and edits the text in place.
void RKApplicationInfo::removeThekey(const QString &key, QString &content)
{
    QStringList kept;
    for (const QString &line : content.split(QLatin1Char('\n')))
        if (!line.contains(key))
            kept.append(line);
    content = kept.join(QLatin1Char('\n'));
}

// The version heading is added after the filtering, so no private value can remove it.
QString RKApplicationInfo::reportFromLines(const QString &version, const QStringList &lines,
                                           const QStringList &privateValues)
{
    QString body = lines.join(QLatin1Char('\n'));
    for (const QString &key :
         {QStringLiteral("Serial Number"), QStringLiteral("Computer Name"), QStringLiteral("User Name")})
        removeThekey(key, body);
    // Blank values must be skipped: every line contains the empty string, so an unset USER would
    // wipe out the whole report.
    for (const QString &value : privateValues)
        if (!value.trimmed().isEmpty())
            removeThekey(value.trimmed(), body);
    // Reached when there were no lines or the filters removed them all.
    if (body.trimmed().isEmpty())
        body = QStringLiteral("Not Available");
    return QStringLiteral("Ravik Version: %1\n\n").arg(version) + body;
}

QString RKApplicationInfo::systemReport()
{
    QStringList lines;
    const QString osRelease = readFile(QStringLiteral("/etc/os-release"));
    if (const QString name = valueOf(osRelease, QStringLiteral("PRETTY_NAME=")); !name.isEmpty())
        lines.append(QStringLiteral("System Version: %1").arg(name));
    lines.append(
        QStringLiteral("Kernel Version: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion()));
    lines.append(QStringLiteral("Architecture: %1").arg(QSysInfo::currentCpuArchitecture()));
    if (const QString cpu = platform::processorName(); !cpu.isEmpty())
        lines.append(QStringLiteral("Processor Name: %1").arg(cpu));
    if (const QString memory = platform::memorySize(); !memory.isEmpty())
        lines.append(QStringLiteral("Memory: %1").arg(memory));
    lines.append(QStringLiteral("Qt Version: %1").arg(QString::fromLatin1(qVersion())));
    for (const char *variable : {"XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        if (const QString value = qEnvironmentVariable(variable); !value.isEmpty())
            lines.append(QStringLiteral("%1: %2").arg(QString::fromLatin1(variable), value));
    // Screens exist only under a GUI application; with a plain QCoreApplication the display lines
    // are omitted.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        for (const QScreen *screen : QGuiApplication::screens())
            lines.append(QStringLiteral("Display: %1 x %2, ratio %3")
                             .arg(screen->size().width())
                             .arg(screen->size().height())
                             .arg(screen->devicePixelRatio()));
    // These values are never printed; they serve only to find lines that must go. The machine id
    // is trimmed because its file ends with a line break.
    const QStringList privateValues{QSysInfo::machineHostName(), qEnvironmentVariable("USER"),
                                    qEnvironmentVariable("LOGNAME"), QDir::homePath(),
                                    readFile(QStringLiteral("/etc/machine-id")).trimmed()};
    return reportFromLines(getAppversion(), lines, privateValues);
}

void RKApplicationInfo::copyInfo()
{
    // Skips building the report when there is no clipboard to take it.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(systemReport());
}

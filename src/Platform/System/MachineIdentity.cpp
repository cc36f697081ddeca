#include "Platform/System/MachineIdentity.h"

#include <QFile>

namespace platform {

namespace {

QString firstLineOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

// What follows the first line's label (up to the separator) in a "label : value" file of the kernel.
QString kernelValue(const QString &path, const QString &label, QChar separator)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (line.startsWith(label) && line.contains(separator))
            return line.mid(line.indexOf(separator) + 1).trimmed();
    return {};
}

} // namespace

QString processorName()
{
    return kernelValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"), u':');
}

QString memorySize()
{
    return kernelValue(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal:"), u':');
}

QString machineSerialNumber()
{
    QString value = firstLineOfFile(QStringLiteral("/sys/class/dmi/id/product_serial"));
    if (value.isEmpty())
        value = firstLineOfFile(QStringLiteral("/etc/machine-id"));
    return value.isEmpty() ? QString() : value;
}

QString machineModel()
{
    QString value = firstLineOfFile(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (value.isEmpty()) {
        // The device tree's strings end in a zero byte.
        value = firstLineOfFile(QStringLiteral("/sys/firmware/devicetree/base/model"));
        value.truncate(value.indexOf(QChar(0)) < 0 ? value.size() : value.indexOf(QChar(0)));
        value = value.trimmed();
    }
    return value.isEmpty() ? QString() : value;
}

} // namespace platform

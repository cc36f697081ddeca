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

} // namespace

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

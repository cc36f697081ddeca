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

} // namespace platform

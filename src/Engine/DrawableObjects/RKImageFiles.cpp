#include "Engine/DrawableObjects/RKImageFiles.h"

namespace RKImageFiles {

QString plainFileName(const QString &storedName)
{
    const QString name = storedName.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(u'\0')))
        return {};
    return name;
}

QString filePathInFolder(const QString &folder, const QString &storedName)
{
    const QString name = plainFileName(storedName);
    if (folder.isEmpty() || name.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name;
}

QTransform orientationCorrection(int orientation, double w, double h)
{
    // x' = m11·x + m21·y + dx, y' = m12·x + m22·y + dy, written out so the swaps stay exact.
    switch (orientation) {
    case 2:
        return {-1, 0, 0, 1, w, 0}; // (w − x, y)
    case 3:
        return {-1, 0, 0, -1, w, h}; // (w − x, h − y)
    case 4:
        return {1, 0, 0, -1, 0, h}; // (x, h − y)
    case 5:
        return {0, -1, -1, 0, h, w}; // (h − y, w − x)
    case 6:
        return {0, -1, 1, 0, 0, w}; // (y, w − x)
    case 7:
        return {0, 1, 1, 0, 0, 0}; // (y, x)
    case 8:
        return {0, 1, -1, 0, h, 0}; // (h − y, x)
    default:
        return {};
    }
}

} // namespace RKImageFiles

#include "Document/RKImageNameGenerator.h"

namespace {
// The extension after the last period of the last path component, as path rules see it.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (dot <= 0 || dot < slash || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString withoutExtension(const QString &name)
{
    const QString extension = extensionOf(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}
} // namespace

QString RKImageNameGenerator::generateNameForPrefix(const QString &name) const
{
    if (mImageNames.isEmpty())
        return name;
    const QString extension = extensionOf(name);
    const QString base = withoutExtension(name);
    QSet<QString> bases;
    for (const QString &used : mImageNames)
        bases.insert(withoutExtension(used));
    QString candidate;
    for (int number = 1;; ++number) {
        candidate = base + QString::number(number);
        if (!bases.contains(candidate))
            break;
    }
    return extension.isEmpty() ? candidate : candidate + QLatin1Char('.') + extension;
}

#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/FoundationLogging.h"
#include "Platform/Foundation/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

QString findMainResources()
{
    const QString fromEnvironment = qEnvironmentVariable("RAVIK_RESOURCES_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList candidates = {QDir(programFolder).filePath(QStringLiteral("../share/ravik/resources")),
                                    QDir(programFolder).filePath(QStringLiteral("resources"))};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).canonicalPath();
    }
    qCWarning(lcFoundation) << "No resources folder found beside" << programFolder
                            << "; set RAVIK_RESOURCES_DIR to the resources folder";
    return QDir(programFolder).filePath(QStringLiteral("resources"));
}

} // namespace

Bundle::Bundle(QString resourcePath) : mResourcePath(std::move(resourcePath))
{
    const QString infoPath = QDir(mResourcePath).filePath(QStringLiteral("Info.plist"));
    if (!QFileInfo::exists(infoPath))
        return;
    Error error;
    const QVariant info = PropertyList::readFile(infoPath, &error);
    if (!error.isNull())
        qCWarning(lcFoundation) << "Bundle information unreadable:" << error.localizedDescription();
    else
        mInfo = info.toMap();
}

const Bundle &Bundle::mainBundle()
{
    static const Bundle bundle(findMainResources());
    return bundle;
}

QString Bundle::pathForResource(const QString &name, const QString &type, const QString &subdirectory) const
{
    if (name.isEmpty())
        return {};
    QString fileName = name;
    if (!type.isEmpty()) {
        const QString suffix = type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type;
        if (!fileName.endsWith(suffix))
            fileName += suffix;
    }
    QDir folder(mResourcePath);
    if (!subdirectory.isEmpty())
        folder.setPath(folder.filePath(subdirectory));
    const QString path = folder.filePath(fileName);
    // Names come from resource lists; anything that climbs out of the resources folder is not a resource.
    const QString root = QDir(mResourcePath).absolutePath() + QLatin1Char('/');
    if (!QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root))
        return {};
    return QFileInfo(path).isFile() ? path : QString();
}

QString Bundle::bundleIdentifier() const
{
    return mInfo.value(kBundleIdentifierKey).toString();
}

} // namespace platform

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// What every harness shares: an application object (documents and pictures need one, drawn off screen)
// and the input as a byte array.
namespace fuzzsupport {

inline void startApplication()
{
    static int argc = 1;
    static char name[] = "ravik-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The harness's own folder for the files it writes: in the folder it runs in (the run's work folder),
// never in the shared temporary folder, and removed when the harness ends.
inline const QTemporaryDir &scratchFolder()
{
    static const QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/scratch-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    return folder;
}

// A file of that name in the harness's own folder.
inline QString scratchPath(const QString &fileName)
{
    return scratchFolder().filePath(fileName);
}

// A file of that name in the harness's own folder holding the input; empty when it cannot be written.
inline QString fileHolding(const QString &fileName, const QByteArray &contents)
{
    const QString path = scratchPath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return {};
    return path;
}

// A package folder holding the input as its file of that name; empty when it cannot be written.
inline QString packageHolding(const QString &fileName, const QByteArray &contents)
{
    const QString package = scratchPath(QStringLiteral("Input.ravik"));
    QDir().mkpath(package);
    QFile file(package + u'/' + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return {};
    return package;
}

// A finding of a harness's own check: abort, so libFuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzzsupport

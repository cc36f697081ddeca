#pragma once

#include <QByteArray>
#include <QGuiApplication>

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

// A finding of a harness's own check: abort, so libFuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzzsupport

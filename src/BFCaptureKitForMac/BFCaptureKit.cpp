/*
 * Supplies the key frame test and the printf-style error log for the kit.
 */
#include "BFCaptureKitForMac/BFCaptureKit.h"

#include <QLoggingCategory>

#include <cstdarg>

namespace {
Q_LOGGING_CATEGORY(lcCaptureKit, "ravik.capturekit")
}

bool isCMSampleBufferKeyFrame(const BFSampleBuffer &)
{
    return false;
}

void logError(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const QString text = QString::vasprintf(format, arguments);
    va_end(arguments);
    // Trimming removes a trailing newline that printf-style messages often carry.
    qCCritical(lcCaptureKit).noquote() << text.trimmed();
}

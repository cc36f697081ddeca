/*
 * Holds the kit's version data and error printing, and registers the loopback device name.
 * BFReported prints only failures and returns the status unchanged, so a call can be checked and
 * returned in one expression.
 */
#include "BFCoreAudioKit/BFCoreAudioKit.h"

#include "Platform/Audio/AudioDevices.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcBFCoreAudioKit, "ravik.bfcoreaudiokit")

const double BFCoreAudioKitVersionNumber = 1.0;
const unsigned char BFCoreAudioKitVersionString[] = "@(#)PROGRAM:BFCoreAudioKit  PROJECT:BFCoreAudioKit-1\n";

namespace {
// Loading the kit makes the loopback sink one device with its monitor as input.
const bool kLoopbackKnown = [] {
    // Runs once during static initialization; the name is defined in the included header and so is
    // ready before it.
    platform::audio::setLoopbackDeviceName(kBFLoopbackDeviceName);
    return true;
}();
} // namespace

void BFReportError(const char *prefix, long status, const char *file, int line)
{
    (void)kLoopbackKnown;
    std::printf("%s Error: %ld ->  %s:  %d\n", prefix, status, file, line);
    std::fflush(stdout);
}

OSStatus BFReported(const char *prefix, OSStatus status, const char *file, int line)
{
    if (status != platform::audio::kNoError)
        BFReportError(prefix, long(status), file, line);
    return status;
}

#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcBFCoreAudioKit)

// The audio play-through kit: device lists and monitors, volume mirroring, play-through hosts, unit
// chains, effect chains and file processing.

extern const double BFCoreAudioKitVersionNumber;
extern const unsigned char BFCoreAudioKitVersionString[];

using OSStatus = platform::audio::Status;
using AudioDeviceID = quint32;
using AUNode = qint32;

// The computer-audio loopback device: a null sink of this name whose monitor is its input.
inline const QString kBFLoopbackDeviceName = QStringLiteral("RavikDevice");

// Prints a failing call in the kit's form ("<prefix> Error: <status> ->  <file>:  <line>") on standard
// output and flushes it.
void BFReportError(const char *prefix, long status, const char *file, int line);

#define BF_REPORT(prefix, status) BFReportError(prefix, long(status), __FILE__, __LINE__)
// Reports a failing status (with the caller's file and line) and hands it back.
#define BF_REPORTED(prefix, status) BFReported(prefix, status, __FILE__, __LINE__)
OSStatus BFReported(const char *prefix, OSStatus status, const char *file, int line);

#pragma once

#include "Platform/Text/AttributedString.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

// Shared plain functions: fixed paths, free space and file sizes, time texts, fitting of sizes and
// rectangles, questions about other programs and the build.

inline const QString kTempFolderName = QStringLiteral("Temp");

// Paths and locations.
// The helper program installed beside the running program.
QString RavikHelperPath();
// The temporary recording document of the default library, and its movie file; nothing is created.
QString recordDocumentPath();
QString recordFilePath();
// The current user's home folder from the user database (not $HOME).
QString UserHomeDirectory();
bool isWritableFilePath(const QString &path);

// Free bytes available on the volume holding path; nothing when the volume cannot be asked.
std::optional<qint64> freeSpaceOnDisk(const QString &path);
// The same, logging the reason when the volume cannot be asked.
std::optional<qint64> diskFreeSpace(const QString &path);
std::optional<qint64> fileSize(const QString &path);
// Pixel size of the first image of the file; (0, 0) when it cannot be read as an image.
QSizeF getDimensionsForImageAtPath(const QString &path);

// "hh:mm:ss" from whole seconds (truncated towards zero); hours are not capped at two digits.
QString stringFromTimeInterval(double seconds);

// Geometry.
QRectF rectCenteredInRect(QSizeF size, QRectF rect);
QSizeF scaledSize(double width, double height, double maximum);
QSizeF scaleSize(QSizeF size, QSizeF targetSize);
QSizeF scaledViewPortSize(QSizeF size, QSizeF viewPortSize);
// The content fitted into the bounds, relative to the bounds' origin, in whole points.
QRectF AspectFitRect(QRectF contentRect, QRectF boundsRect);
// Where the segment from a to b first crosses the rectangle's outline; the zero point when it does not.
QPointF PointIntersection(QPointF a, QPointF b, QRectF rect);
bool IsvalidPoint(QPointF a, QPointF b, QPointF point);

// Text measuring: the height the text needs when wrapped to width (plain text all in the font).
double heightForAttributedStringDrawing(const platform::AttributedString &string, double width);
double heightForStringDrawing(const QString &string, const QFont &font, double width);
// The style of small titles: the 11-point system font, centred, truncated at the tail, with a light shadow
// and no colour of its own (it draws black).
platform::AttributedString attributedStringValue(const QString &string);

// Other programs and the build. A program is known by the file name of its executable.
bool isApplicationRunning(const QString &bundleIdentifier);
// The short version of the installed application bundle of that name (a folder "<name>.app" or "<name>"
// holding an Info.plist in the desktop's application folders); a null string when none is installed.
QString applicationVersion(const QString &applicationName);
// The identifier of the program running as process pid; a null string when there is none.
QString CreateApplicationBundleIDFromPSN(qint64 pid);
// The user's first preferred language ("fr", "de", "zh-Hans"); a null string when none is set.
QString PreferredLanguageIdentifier();
// This program is built as the directly distributed kind.
int AppType();

// Whether the loopback audio device of the driver with this identifier is present: a sound-server sink named
// like the identifier (or like its last dot-separated part). NO when no sound server answers.
bool checkIsKextInstalled(const QString &bundleIdentifier);
// Scripting and input monitoring need no grant on this desktop.
bool isUIElementEnabled();

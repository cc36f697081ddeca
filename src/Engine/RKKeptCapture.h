#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A capture that no library takes (refused, or its package not written) is kept as a PNG file of its
// own, and the person is told where, or that it could not be kept at all. Both programs keep it so.
namespace RKKeptCapture {

// Writes the picture into folder (the pictures folder when empty) under a name not taken there, from
// name; png, when it is a PNG file already, is written as it came. Answers the file written, or empty.
QString keepOutsideTheLibrary(const QImage &picture, const QByteArray &png, const QString &name,
                              const QString &folder = {});

} // namespace RKKeptCapture

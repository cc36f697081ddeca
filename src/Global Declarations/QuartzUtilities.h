#pragma once

#include <QBrush>
#include <QImage>
#include <QString>

// Images loaded from files and resources, kept for the life of the process, and pattern colours that tile
// them. Names are resource names (with their extension) or absolute paths beginning with "/".

// The first image of the file, premultiplied ARGB; a null image when the file cannot be read as an image.
QImage CreateCGImageFromFile(const QString &path);

// The cached image of the name, loaded at the first call. A missing resource or an unreadable file is a
// programming error of the caller and throws std::logic_error.
QImage GetCGImageNamed(const QString &name);

// The cached pattern colour tiling the image of the name.
QBrush GetCGPatternNamed(const QString &name);

// A pattern colour filling with copies of the image, one every pixel width and pixel height from the origin.
QBrush CreatePatternColor(const QImage &image);
// The image's tiling pattern; a null image throws std::invalid_argument.
QBrush CreateImagePattern(const QImage &image);

#pragma once

#include <QBrush>
#include <QImage>
#include <QString>

// Images loaded from files and resources, kept for the life of the process, and pattern colours that tile
// them: the one image cache of knob pictures, artwork and patterns. Names are resource names (a name
// without an extension is a PNG) or absolute paths beginning with "/".

// The first image of the file, premultiplied ARGB; a null image when the file cannot be read as an image.
QImage CreateCGImageFromFile(const QString &path);

// The cached image of the name, loaded at the first call; a null image (logged once) when the resource
// is missing or unreadable, so that what would show it draws nothing.
QImage GetCGImageNamed(const QString &name);

// The cached pattern colour tiling the image of the name; an empty brush when there is no image.
QBrush GetCGPatternNamed(const QString &name);

// A pattern colour filling with copies of the image, one every pixel width and pixel height from the origin.
QBrush CreatePatternColor(const QImage &image);
// The image's tiling pattern; an empty brush for a null image.
QBrush CreateImagePattern(const QImage &image);

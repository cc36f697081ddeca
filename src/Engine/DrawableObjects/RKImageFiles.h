#pragma once

#include <QString>
#include <QTransform>

// Where an image object's picture file lies and how its stored orientation is undone.
namespace RKImageFiles {

// The plain file name a stored name stands for: its last path component. Documents name their pictures
// inside their own package, so "../../x.png" and "/tmp/x.png" both mean "x.png" there. Empty when nothing
// usable is left ("", ".", "..", a trailing slash, a NUL character).
QString plainFileName(const QString &storedName);

// The file of that name inside the folder; empty when the name or the folder is empty.
QString filePathInFolder(const QString &folder, const QString &storedName);

// The transform that turns a picture of pixel size (w, h) stored with the orientation tag (1 to 8) upright,
// in y-up coordinates: 2 mirrors across x = w/2, 3 turns by a half turn, 4 mirrors across y = h/2, 5 to 8
// swap the axes. Any other value (0, or the out-of-range values of a damaged file) is the identity.
QTransform orientationCorrection(int orientation, double w, double h);

} // namespace RKImageFiles

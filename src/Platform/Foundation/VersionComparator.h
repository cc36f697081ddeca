#pragma once

#include <QString>

namespace platform {

// Compares two version strings: -1 when a is older than b, 0 when they are the same version, 1 when
// a is newer.
//
// A version is split into runs of digits, runs of other characters and single periods. Digit runs
// compare as integers (10.10 is newer than 10.9), other runs as plain strings. When all common parts
// are equal, the longer version is the newer one unless its next part is a run of other characters,
// which marks a pre-release ("1.0b2" is older than "1.0"); so "1.0.0" is newer than "1.0". Where the
// kinds of the parts differ, a run of other characters is older than a period, and a period older
// than a number.
int compareVersions(const QString &a, const QString &b);

} // namespace platform

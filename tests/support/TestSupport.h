#pragma once

#include <QString>
#include <functional>

namespace testsupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Runs the Qt event loop until the predicate holds or the time runs out; answers the predicate.
bool spinUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);

} // namespace testsupport

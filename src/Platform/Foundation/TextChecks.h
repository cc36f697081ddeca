#pragma once

#include <QStringView>

namespace platform {

// The index of the first surrogate without its partner, or -1. Such text decodes from broken UTF-16 or
// UTF-7 but cannot be written as UTF-8 or XML, so readers of outside files refuse it.
qsizetype indexOfLoneSurrogate(QStringView text);

} // namespace platform

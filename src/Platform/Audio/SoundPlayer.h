#pragma once

#include <QString>

namespace platform::audio {

// Short sounds (the capture's click) played once on the default output without waiting: the file is read
// and played on a thread of its own. No sound server means no sound (logged).
class SoundPlayer {
public:
    static void playFile(const QString &path);
};

} // namespace platform::audio

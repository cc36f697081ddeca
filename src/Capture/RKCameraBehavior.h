#pragma once

#include <QRect>

#include <functional>

// The camera's photo feedback: the click and a white flash over the preview, shown for the delay (in
// sixtieths of a second) and then faded; done runs when the flash has gone (at once without a flash).
class RKCameraBehavior {
public:
    static void flashInScreenRect(const QRect &screenRect, bool sound, int delay, bool flash,
                                  std::function<void()> done);
};

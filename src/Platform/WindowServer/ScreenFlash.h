#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

// A plain white window over an area of the screen, above the other windows, that the X server paints by
// itself: on the screen at once whatever its size, without a picture crossing to the server and without
// the caller's thread waiting for a paint. Gone with the object.
class ScreenFlash {
public:
    // The flash over the area (root pixels) of the named display (empty: $DISPLAY); null when there is no
    // X server or the area is empty.
    static std::unique_ptr<ScreenFlash> show(const QString &displayName, const QRect &area);
    ~ScreenFlash();
    ScreenFlash(const ScreenFlash &) = delete;
    ScreenFlash &operator=(const ScreenFlash &) = delete;

    uint32_t windowId() const { return mWindow; }

private:
    ScreenFlash(void *connection, uint32_t window);

    // The XCB connection, which no header outside the window server names.
    void *mConnection = nullptr;
    uint32_t mWindow = 0;
};

} // namespace platform

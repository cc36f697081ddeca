#pragma once

// The camera's feedback of a capture: after a delay (in sixtieths of a second) a white flash over every
// screen that fades away, and the click; either may be off. Nothing waits for it.
namespace RKCameraBehavior {

void flashInScreenRect(bool sound, int delaySixtieths, bool flash);

} // namespace RKCameraBehavior

#pragma once

namespace platform {

// Returns once the X server has carried out every request the toolkit sent so far (a window mapped,
// unmapped or made transparent for input is so on the server), by a round trip on the toolkit's own
// connection. Unlike the toolkit's own sync it handles no event meanwhile: a caller in the middle of
// handling one finds the program as it left it. Without an X connection of the toolkit's it does
// nothing. Main thread only.
void waitForToolkitRequests();

} // namespace platform

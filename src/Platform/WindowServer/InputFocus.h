#pragma once

namespace platform {

// Whether this program is the active one, asked of the X server: whether the keyboard focus lies in one
// of its windows. The toolkit learns that it lost the focus only a while after the window manager moved
// it, so a request made just after a click into another program would otherwise still find us active.
// Without an X connection of the toolkit's, the toolkit's own answer. Main thread only.
bool inputFocusIsInThisProgram();

} // namespace platform

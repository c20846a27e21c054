#pragma once

namespace plumet::Desktop {

// Keeps the platform plugin's notices that it cannot do a window operation
// ("This plugin does not support raise()", sizes hints on the offscreen
// platform) off standard error: it skips the operation, and there is nothing
// for the author to do. Every other message passes as before. Call once, at
// start.
void quietPlatformNotices();

} // namespace plumet::Desktop

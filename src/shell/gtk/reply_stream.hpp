// The stream the shell answers its scheme requests with from memory.
#pragma once

#include <gio/gio.h>

#include <vector>

namespace orvale::shell::gtk {

// A stream over `pieces` (read in order, not copied) whose asynchronous reads finish at once.
// The engine reads a scheme's answer 8 KiB at a time, one asynchronous read after the other; a
// memory stream finishes each of them on a later main-loop turn, so a large answer took one turn
// per 8 KiB. This one calls back before returning (up to a depth, then on the next turn, so the
// stack stays small), which carries a 16 MiB answer in a fraction of the time.
GInputStream* new_reply_stream(std::vector<GBytes*> pieces);

}  // namespace orvale::shell::gtk

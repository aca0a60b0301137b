// Waiting on another process without stopping the program: Qt's event loop runs meanwhile, so
// that the saver goes on ticking and painting and its events are handled.
#pragma once

#include <span>

namespace marulex::qt {

// Runs the event loop until one of `descriptors` has something to read (or its other end is
// gone); returns at once, or as soon as asked, when the application's loop is told to end.
void RunEventsUntilReadable(std::span<const int> descriptors);

}  // namespace marulex::qt

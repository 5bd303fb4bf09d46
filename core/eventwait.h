#pragma once

#include <functional>

// Waiting without freezing: the calling thread keeps handling its events (a window keeps
// repainting, timers tick, a service keeps its broker) until the wait is over. What comes in
// meanwhile runs inside the wait, so a caller that must not be re-entered says so itself.
namespace EventWait {

// Returns once `done` holds; it is asked again after every event handled.
void until(const std::function<bool()>& done);
// Returns once `milliseconds` have passed on the monotonic clock, never earlier.
void elapse(int milliseconds);

} // namespace EventWait

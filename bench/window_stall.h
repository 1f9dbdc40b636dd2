#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// A command in the window as the user lives it: from the command until its result is on
// screen, how soon the main thread answers again and how long it could not answer at most.
namespace lumograph::bench {

struct LivedCommand {
    // Seconds until the event loop first ran again after the command began.
    double answers = 0;
    // The longest time the main thread could not answer (a gap between two ticks of a
    // 1 ms timer, the command itself included), until the result was drawn.
    double longestStall = 0;
    // Seconds until the result was drawn; none when `patience` ran out first.
    std::optional<double> drawn;
    // The main thread's processor seconds in the command itself: on a busy machine the
    // stall is longer than the work.
    double processor = 0;
};

// A widget that shows the result, and whether what it holds now is the result.
struct ShownBy {
    QWidget* widget = nullptr;
    std::function<bool()> holds;
};

// Runs `command`, then the event loop until `done` holds and each widget of `shown` has
// been painted while it held the result (a model that is right but not yet drawn is not
// what the user sees). Main thread only.
LivedCommand liveThrough(const std::function<void()>& command, const std::function<bool()>& done,
                         const std::vector<ShownBy>& shown, double patience);

}  // namespace lumograph::bench

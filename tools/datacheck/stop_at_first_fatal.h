#pragma once
// datacheck's parts: the readings of the game's start that the check goes on past at their first
// FATAL entry, muting what follows from it.

#include <optional>

#include "toolkit/log.h"

/// A part of the game's start that the game would end at its first FATAL entry: a map build, the
/// reading of the area files, the spawning script's check or the release file's reading. The
/// check keeps that entry as a fault of the data, listed with the others by checkMapBuilds, and
/// goes on past it; the game stops there, so what the part logs after it follows from it and is
/// muted to the part's end, in the printed log as in the list (after a faulty line of the
/// Cataclysm area file the areas below it were never read, and the spawning script would name one
/// as unknown). The parts follow one another: each is one reading the game does whole or stops in,
/// and what the check does between them is not the game's. Should one ever begin inside another,
/// the outer one is the part under way again when it ends, its mute kept.
class StopAtFirstFatal {
public:
    StopAtFirstFatal() : outer_(current_) { current_ = this; }
    ~StopAtFirstFatal() { current_ = outer_; }
    StopAtFirstFatal(const StopAtFirstFatal&) = delete;
    StopAtFirstFatal& operator=(const StopAtFirstFatal&) = delete;

    /// The part under way; null between the parts.
    static StopAtFirstFatal* current() { return current_; }
    /// Its first FATAL entry: nothing more of the part is logged.
    void stop() {
        if (!mute_) mute_.emplace();
    }

private:
    inline static StopAtFirstFatal* current_ = nullptr;
    StopAtFirstFatal* const outer_;
    std::optional<JLog::Mute> mute_;
};

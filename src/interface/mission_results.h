#pragma once
// The page after victory or defeat: the outcome with the keys for a new game or quitting, the
// scenario's closing text, and outside the sandbox the score page and where the mission
// record went. Showing the page makes the record be written, once per mission.

#include <functional>
#include <string>

#include "interface/console.h"

class CMissionResults : public Console {
public:
    /// Full screen on the mission console, hidden.
    explicit CMissionResults(XConsole* parent);
    ~CMissionResults() override;

    void setVictory(bool victory) { victory_ = victory; }
    bool isVictory() const { return victory_; }
    const std::string& getRecordPath() const { return recordPath_; }

    /// "game_new" hides the page, shows the map view and the head-up display and is passed on
    /// (not taken), so the mission console starts the new game.
    bool input(const Command& command) override;
    void render() override;

private:
    bool victory_ = false;
    std::string recordPath_;
};

/// The mission console's results page.
extern CMissionResults* resultsConsole;

/// Writes the mission record of a victory or a defeat, computing the total score, and returns
/// its path; an empty path when no record was written. The game installs the record's writer;
/// without one the total is computed and no record written.
extern std::function<std::string(bool victory)> missionRecordWriter;

/// The line on what future versions will bring, and the news line, at the foot of the page.
extern const char* const resultsFutureLine;
extern const char* const resultsNewsLine;

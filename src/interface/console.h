#pragma once
// The game's console: the engine's console with a lifecycle state, an optional title strip and
// a 2-D particle engine of its own that draws every animation on it. Every window, widget and
// view of the game is one. The places on a console where particles start and go (console
// locations) and the spawn calls that use them are here too (console_locations.cpp).

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "effects/particle2d_engine.h"
#include "engine/console.h"

class ConsoleTitle;

/// Lifecycle states of a console.
enum consoleState {
    CONSOLE_IDLE = 0,   ///< hidden or never opened
    CONSOLE_OPENING,    ///< the opening animation runs
    CONSOLE_OPENING_2,  ///< the content builds after the frame animation (few windows)
    CONSOLE_SHOWN,
    CONSOLE_CLOSING
};

/// The places on a console (the particle files name them, see consoleLocTypeNames): 1 to 17
/// sets of cells, 18 to 29 streams from one side to the other, 30 to 49 single cells.
// clang-format off
enum consoleLocType {
    CONSOLE_LOC_NONE = 0,
    CONSOLE_LOC_FILL, CONSOLE_LOC_FILL_TITLE, CONSOLE_LOC_FILL_CHAR, CONSOLE_LOC_FILL_CHAR_TITLE,
    CONSOLE_LOC_FILL_VISIBLE, CONSOLE_LOC_FILL_SPACE,
    CONSOLE_LOC_EDGE_TOP, CONSOLE_LOC_EDGE_TOP_EX_TITLE, CONSOLE_LOC_EDGE_BOTTOM, CONSOLE_LOC_EDGE_LEFT,
    CONSOLE_LOC_EDGE_RIGHT,
    CONSOLE_LOC_HORZ, CONSOLE_LOC_HORZ_L, CONSOLE_LOC_HORZ_R, CONSOLE_LOC_VERT, CONSOLE_LOC_VERT_U,
    CONSOLE_LOC_VERT_D,
    CONSOLE_LOC_STREAM_DOWN, CONSOLE_LOC_STREAM_UP, CONSOLE_LOC_STREAM_RIGHT, CONSOLE_LOC_STREAM_LEFT,
    CONSOLE_LOC_STREAM_DOWN_INTERIOR, CONSOLE_LOC_STREAM_UP_INTERIOR, CONSOLE_LOC_STREAM_RIGHT_INTERIOR,
    CONSOLE_LOC_STREAM_LEFT_INTERIOR, CONSOLE_LOC_STREAM_HORZ_L, CONSOLE_LOC_STREAM_HORZ_R,
    CONSOLE_LOC_STREAM_VERT_U, CONSOLE_LOC_STREAM_VERT_D,
    CONSOLE_LOC_CORNER_TL, CONSOLE_LOC_CORNER_TR, CONSOLE_LOC_CORNER_BL, CONSOLE_LOC_CORNER_BR,
    CONSOLE_LOC_TITLE_LEFT, CONSOLE_LOC_TITLE_RIGHT,
    CONSOLE_LOC_TOP_C, CONSOLE_LOC_TOP_C_L, CONSOLE_LOC_TOP_C_R, CONSOLE_LOC_BOT_C, CONSOLE_LOC_BOT_C_L,
    CONSOLE_LOC_BOT_C_R, CONSOLE_LOC_LFT_C, CONSOLE_LOC_LFT_C_U, CONSOLE_LOC_LFT_C_D, CONSOLE_LOC_RGT_C,
    CONSOLE_LOC_RGT_C_U, CONSOLE_LOC_RGT_C_D,
    CONSOLE_LOC_RANDOM, CONSOLE_LOC_RANDOM_INTERIOR,
    kConsoleLocTypeCount
};
// clang-format on

/// The long names of the streams (18 to 29) in the log's texts.
extern const char* const consoleLocStreamNames[CONSOLE_LOC_STREAM_VERT_D - CONSOLE_LOC_STREAM_DOWN + 1];

class Console : public XConsole, public Particle2D::Owner {
public:
    Console(XConsole* parent, int width, int height, int x, int y, int font = 0, bool hidden = false,
            int layer = -1);
    /// The same console with its rectangle given as (x, y, width, height).
    Console(XConsole* parent, const Rect& rect, int font = 0, bool hidden = false, int layer = -1);
    /// Kills the particles first, so their stopping sounds run.
    ~Console() override;

    void resize(int width, int height) override;
    /// False while hidden; otherwise the children's answer.
    bool input(const Command& command) override;
    void update() override;
    void render() override;

    virtual void show() {}
    virtual void close() {}
    int getConsoleType() const override { return 0; }
    /// A particle's named trigger; a console that sends them names what they do.
    void trigger(const std::string& name) override;

    int getState() const { return state_; }
    void setState(int state) { state_ = state; }
    /// Neither opening nor closing, and every child console settled too.
    bool isSettled() const;

    /// Replaces the title (the old one is deleted) and places it on row 0 by its alignment; a
    /// title too wide for its margins is logged and left at (0, 0). Null removes the title.
    void setTitle(ConsoleTitle* title);
    /// The title while it is still one of this console's children.
    ConsoleTitle* getTitle() const;

    Particle2D::Engine& particles() { return *engine_; }

    // Console locations and the spawn calls (console_locations.cpp).
    /// The cell of a point location (30 to 49); RANDOM and R_INT draw y first, then x.
    Pos2D getConsoleLoc(int location) override;
    /// One particle per cell of a set, one per stream, or one at (towards) a point location.
    void spawnParticle(const Particle2D::ParticleData* particle, int location, int target, int fillStart,
                       int fillExtend) override;
    /// At the top-left cell, no target.
    void spawnParticle(const Particle2D::ParticleData* particle);
    /// The template by name; a name the dataset lacks spawns nothing (the lookup has logged it).
    void spawnNamedParticle(const std::string& name, int location = CONSOLE_LOC_CORNER_TL,
                            int target = CONSOLE_LOC_NONE);
    /// One particle at a cell, no target.
    void spawnParticleAt(const Particle2D::ParticleData* particle, const Pos2D& cell);
    /// One particle at a cell, moving towards the target cell.
    void spawnParticleAt(const Particle2D::ParticleData* particle, const Pos2D& cell, const Pos2D& target);

    XConsole& particleCanvas() override { return *this; }

protected:
    int state_ = CONSOLE_IDLE;

private:
    /// Starts one particle at a cell, aimed at target's centre when there is one.
    void startParticle(Particle2D::Engine& engine, const Particle2D::ParticleData* particle,
                       const Pos2D& cell, const Pos2D* target);
    void spawnSet(const Particle2D::ParticleData* particle, int location, int fillStart, int fillExtend);
    /// The set locations that start a particle in each cell of a part of the console or its title.
    void spawnCells(const Particle2D::ParticleData* particle, int location, ConsoleTitle* title,
                    int fillStart, int fillExtend);
    /// The set locations that send a particle from each cell of one edge or line to another.
    void spawnStreams(const Particle2D::ParticleData* particle, int location, int fillStart, int fillExtend);

    std::unique_ptr<Particle2D::Engine> engine_;
    ConsoleTitle* title_ = nullptr;
};

/// The triggers a console class handles are one list, in the order of the class's own enum of
/// them: its trigger() dispatches through this, and the content check reads the same list. The
/// place of `name` in the list, -1 for a name the class does not handle.
template <size_t N>
int handledTriggerIndex(const std::array<const char*, N>& handled, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (name == handled[i]) return static_cast<int>(i);
    return -1;
}

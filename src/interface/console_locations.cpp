// Console locations: the cell a point location stands for, and the spawn calls that start one
// particle per cell of a set, one per stream, or one at a point.

#include "effects/particle2d.h"
#include "interface/console.h"
#include "interface/widgets.h"
#include "toolkit/log.h"
#include "toolkit/random.h"

// Indexed by location minus CONSOLE_LOC_STREAM_DOWN, so the order must follow the enum:
// CONSOLE_LOC_STREAM_LEFT is 21 and finds its name at 21 - 18 = 3.
const char* const consoleLocStreamNames[CONSOLE_LOC_STREAM_VERT_D - CONSOLE_LOC_STREAM_DOWN + 1] = {
    "CONSOLE_LOC_STREAM_DOWN",           "CONSOLE_LOC_STREAM_UP",
    "CONSOLE_LOC_STREAM_RIGHT",          "CONSOLE_LOC_STREAM_LEFT",
    "CONSOLE_LOC_STREAM_DOWN_INTERIOR",  "CONSOLE_LOC_STREAM_UP_INTERIOR",
    "CONSOLE_LOC_STREAM_RIGHT_INTERIOR", "CONSOLE_LOC_STREAM_LEFT_INTERIOR",
    "CONSOLE_LOC_STREAM_HORZ_L",         "CONSOLE_LOC_STREAM_HORZ_R",
    "CONSOLE_LOC_STREAM_VERT_U",         "CONSOLE_LOC_STREAM_VERT_D"};

namespace {

constexpr int kSubSteps = 9;

/// A set location may reach past the console (fillStart below 0, fillExtend above 0): those
/// cells read as blank.
XCell cellOrBlank(const XConsole& c, int x, int y) {
    return c.isInside(x, y) ? c.getCell(x, y) : XCell(c.getFont());
}

/// The smallest height (or width) a stream needs, and whether it is a height.
struct StreamNeed {
    int size;
    bool height;
};

// Edge streams need two rows or columns so that start and end differ. Interior streams run from 1
// to size - 2, which at size 3 is the same cell and at 4 is 1 to 2. The default covers the four
// remaining sideways streams, so a new upright stream needs a case of its own or its width is
// checked instead of its height.
StreamNeed streamNeed(int location) {
    switch (location) {
        case CONSOLE_LOC_STREAM_DOWN:
        case CONSOLE_LOC_STREAM_UP:
            return {2, true};
        case CONSOLE_LOC_STREAM_RIGHT:
        case CONSOLE_LOC_STREAM_LEFT:
            return {2, false};
        case CONSOLE_LOC_STREAM_DOWN_INTERIOR:
        case CONSOLE_LOC_STREAM_UP_INTERIOR:
        case CONSOLE_LOC_STREAM_VERT_U:
        case CONSOLE_LOC_STREAM_VERT_D:
            return {4, true};
        default:
            return {4, false};
    }
}

}  // namespace

Pos2D Console::getConsoleLoc(int location) {
    const int w = width_, h = height_;
    switch (location) {
        case CONSOLE_LOC_CORNER_TL:
            return Pos2D(0, 0);
        case CONSOLE_LOC_CORNER_TR:
            return Pos2D(w - 1, 0);
        case CONSOLE_LOC_CORNER_BL:
            return Pos2D(0, h - 1);
        case CONSOLE_LOC_CORNER_BR:
            return Pos2D(w - 1, h - 1);
        case CONSOLE_LOC_TITLE_LEFT:
        case CONSOLE_LOC_TITLE_RIGHT: {
            const ConsoleTitle* title = getTitle();
            if (!title) {
                logFatal("No title", "Console::getConsoleLoc()");
                return Pos2D(0, 0);
            }
            const Pos2D& at = title->getPos();
            // The cell just before the title, which is column -1 when the title stands at column
            // 0.
            if (location == CONSOLE_LOC_TITLE_LEFT) return Pos2D(at.x - 1, at.y);
            // The title's width is converted into this console's cells, giving the first cell
            // after it. A wide title of 4 letters at column 10 of a narrow console covers 10 to
            // 17, and 10 + 4 * 2 / 1 = 18. In a wide console a narrow title's width is halved and
            // rounded down.
            return Pos2D(at.x + title->getWidth() * (title->isWide() ? 2 : 1) / (isWide() ? 2 : 1), at.y);
        }
        case CONSOLE_LOC_TOP_C:
        case CONSOLE_LOC_TOP_C_L:
            // Halves round down: a width of 10 gives column 5 here and column 6 for the right-hand
            // partner. The side and bottom centres follow the same rule.
            return Pos2D(w / 2, 0);
        case CONSOLE_LOC_TOP_C_R:
            return Pos2D(w / 2 + 1, 0);
        case CONSOLE_LOC_BOT_C:
        case CONSOLE_LOC_BOT_C_L:
            return Pos2D(w / 2, h - 1);
        case CONSOLE_LOC_BOT_C_R:
            return Pos2D(w / 2 + 1, h - 1);
        case CONSOLE_LOC_LFT_C:
        case CONSOLE_LOC_LFT_C_U:
            return Pos2D(0, h / 2);
        case CONSOLE_LOC_LFT_C_D:
            return Pos2D(0, h / 2 + 1);
        case CONSOLE_LOC_RGT_C:
        case CONSOLE_LOC_RGT_C_U:
            return Pos2D(w - 1, h / 2);
        case CONSOLE_LOC_RGT_C_D:
            return Pos2D(w - 1, h / 2 + 1);
        case CONSOLE_LOC_RANDOM: {
            // Drawn in a statement of its own because C++ leaves the order of argument evaluation
            // open. With both draws inside the Pos2D call, the same random sequence could give
            // different cells under another compiler.
            const int y = randomGen.randInt(0.0f, static_cast<float>(h - 1));
            return Pos2D(randomGen.randInt(0.0f, static_cast<float>(w - 1)), y);
        }
        case CONSOLE_LOC_RANDOM_INTERIOR: {
            // Leaves out the border cells: a height of 10 gives the bounds 1 and 8. The bounds are
            // in order only from a size of 3 upwards, where 1 is the single choice.
            const int y = randomGen.randInt(1.0f, static_cast<float>(h - 2));
            return Pos2D(randomGen.randInt(1.0f, static_cast<float>(w - 2)), y);
        }
        default:
            logFatal("Unrecognized consoleLocType: " + std::to_string(location), "Console::loadConsoleLoc()");
            return Pos2D(0, 0);
    }
}

// The engine is a parameter because the title sets start their particles in the title's engine and
// not in this console's. Without a target, the target's sub-position is null as well; with one,
// origin and target share the same sub-position.
void Console::startParticle(Particle2D::Engine& engine, const Particle2D::ParticleData* particle,
                            const Pos2D& cell, const Pos2D* target) {
    const Pos2D& sub = Particle2D::cellCentreSubPos;
    engine.getParticle()->initialize(&engine, particle, cell, sub, target, target ? &sub : nullptr,
                                     kSubSteps);
}

void Console::spawnParticle(const Particle2D::ParticleData* particle, int location, int target, int fillStart,
                            int fillExtend) {
    if (!particle) return;
    // Birth triggers run inside the spawn and may remove this console: it stays until the end.
    XTreeHold hold;
    // A target has to be one cell, so the sets and streams, 1 to 29, are refused, and negative
    // values with them. This comes before the origin is looked at, so nothing has started yet.
    if (target != CONSOLE_LOC_NONE && target <= CONSOLE_LOC_STREAM_VERT_D) {
        logFatal("Target cannot use a fill type", "Console::spawnParticle()");
        return;
    }
    // Point locations start a single particle, and fillStart and fillExtend play no part.
    if (location >= CONSOLE_LOC_CORNER_TL) {
        // The target's cell first: its random numbers are drawn before the origin's.
        if (target != CONSOLE_LOC_NONE) {
            const Pos2D to = getConsoleLoc(target);
            const Pos2D from = getConsoleLoc(location);
            startParticle(*engine_, particle, from, &to);
        } else {
            startParticle(*engine_, particle, getConsoleLoc(location), nullptr);
        }
        return;
    }
    // Only zero and negative values are caught here, since 30 and above have returned already.
    // What passes is 1 to 29, the range spawnSet splits into cells and streams.
    if (location <= CONSOLE_LOC_NONE) {
        logFatal("Unrecognized consoleLocType: " + std::to_string(location), "Console::spawnParticle()");
        return;
    }
    spawnSet(particle, location, fillStart, fillExtend);
}

// Checks size and title once for the whole set, so a refused location starts no particle at all
// instead of part of a set. A target given with a set has no effect, because the streams bring
// their own.
void Console::spawnSet(const Particle2D::ParticleData* particle, int location, int fillStart,
                       int fillExtend) {
    const int w = width_, h = height_;
    if (location >= CONSOLE_LOC_STREAM_DOWN) {
        const StreamNeed need = streamNeed(location);
        // CONSOLE_LOC_STREAM_VERT_U in a console of 3 rows needs {4, true}; 3 < 4, so it is logged
        // under name 28 - 18 = 10 and dropped.
        if ((need.height ? h : w) < need.size) {
            logFatal(std::string(need.height ? "console too short for " : "console too narrow for ") +
                         consoleLocStreamNames[location - CONSOLE_LOC_STREAM_DOWN],
                     "Console::spawnParticle()");
            return;
        }
    }
    ConsoleTitle* title = getTitle();
    // spawnCells and its helper use the title without a null check for these three locations, so a
    // set added there that needs the title belongs in this condition too.
    if (!title && (location == CONSOLE_LOC_FILL_TITLE || location == CONSOLE_LOC_FILL_CHAR_TITLE ||
                   location == CONSOLE_LOC_EDGE_TOP_EX_TITLE)) {
        logFatal("No title", "Console::spawnParticle()");
        return;
    }

    if (location >= CONSOLE_LOC_STREAM_DOWN)
        spawnStreams(particle, location, fillStart, fillExtend);
    else
        spawnCells(particle, location, title, fillStart, fillExtend);
}

void Console::spawnCells(const Particle2D::ParticleData* particle, int location, ConsoleTitle* title,
                         int fillStart, int fillExtend) {
    // The size is read once, so a birth trigger that resizes the console does not move the loops'
    // ends.
    const int w = width_, h = height_;
    Particle2D::Engine& engine = *engine_;
    const auto at = [&](int x, int y) { startParticle(engine, particle, Pos2D(x, y), nullptr); };
    // Columns, then rows within each column.
    const auto fill = [&](auto wanted) {
        for (int x = fillStart; x < w + fillExtend; ++x)
            for (int y = fillStart; y < h + fillExtend; ++y)
                if (wanted(cellOrBlank(*this, x, y))) at(x, y);
    };
    // Cells are in the title's own coordinates, from 0 to its width, and the fill values are not
    // used. Glyph 32 is the space.
    const auto titleCells = [&](bool charsOnly) {
        for (int x = 0; x < title->getWidth(); ++x)
            if (!charsOnly || title->getGlyph(x, 0) != 32)
                startParticle(title->particles(), particle, Pos2D(x, 0), nullptr);
    };
    const int xEnd = w + fillExtend, yEnd = h + fillExtend;

    switch (location) {
        case CONSOLE_LOC_FILL:
            fill([](const XCell&) { return true; });
            break;
        case CONSOLE_LOC_FILL_TITLE:
            titleCells(false);
            break;
        case CONSOLE_LOC_FILL_CHAR:
            fill([](const XCell& c) { return c.code != 32; });
            break;
        case CONSOLE_LOC_FILL_CHAR_TITLE:
            titleCells(true);
            break;
        case CONSOLE_LOC_FILL_VISIBLE:
            // A space on a coloured background counts as visible, which is the difference from
            // CONSOLE_LOC_FILL_CHAR.
            fill([](const XCell& c) { return c.code != 32 || c.back != black; });
            break;
        case CONSOLE_LOC_FILL_SPACE:
            fill([](const XCell& c) { return c.code == 32; });
            break;
        case CONSOLE_LOC_EDGE_TOP:
            // On edges and lines the fill values stretch only the running coordinate. With a width
            // of 10, -1 and 1 start twelve particles on row 0, from column -1 to 10.
            for (int x = fillStart; x < xEnd; ++x) at(x, 0);
            break;
        case CONSOLE_LOC_EDGE_TOP_EX_TITLE: {
            const int titleX = title->getPos().x;
            for (int x = fillStart; x < titleX; ++x) at(x, 0);
            for (int x = titleX + title->getWidth(); x < xEnd; ++x) at(x, 0);
            break;
        }
        case CONSOLE_LOC_EDGE_BOTTOM:
            for (int x = fillStart; x < xEnd; ++x) at(x, h - 1);
            break;
        case CONSOLE_LOC_EDGE_LEFT:
            for (int y = fillStart; y < yEnd; ++y) at(0, y);
            break;
        case CONSOLE_LOC_EDGE_RIGHT:
            for (int y = fillStart; y < yEnd; ++y) at(w - 1, y);
            break;
        case CONSOLE_LOC_HORZ:
        case CONSOLE_LOC_HORZ_L:
            // The HORZ lines are columns: x stays in the middle and y runs. The VERT lines below
            // are rows in the same way.
            for (int y = fillStart; y < yEnd; ++y) at(w / 2, y);
            break;
        case CONSOLE_LOC_HORZ_R:
            for (int y = fillStart; y < yEnd; ++y) at(w / 2 + 1, y);
            break;
        case CONSOLE_LOC_VERT:
        case CONSOLE_LOC_VERT_U:
            for (int x = fillStart; x < xEnd; ++x) at(x, h / 2);
            break;
        case CONSOLE_LOC_VERT_D:
            for (int x = fillStart; x < xEnd; ++x) at(x, h / 2 + 1);
            break;
        default:
            // Each set from 1 to 17 has its case above. A new one without a case would end here
            // and start nothing, with no log entry.
            break;
    }
}

void Console::spawnStreams(const Particle2D::ParticleData* particle, int location, int fillStart,
                           int fillExtend) {
    const int w = width_, h = height_;
    Particle2D::Engine& engine = *engine_;
    const auto stream = [&](int x1, int y1, int x2, int y2) {
        const Pos2D to(x2, y2);
        startParticle(engine, particle, Pos2D(x1, y1), &to);
    };
    const int xEnd = w + fillExtend, yEnd = h + fillExtend;

    switch (location) {
        case CONSOLE_LOC_STREAM_DOWN:
            // With 10 columns and 5 rows, ten particles go from row 0 to row 4, each staying in
            // its column.
            for (int x = fillStart; x < xEnd; ++x) stream(x, 0, x, h - 1);
            break;
        case CONSOLE_LOC_STREAM_UP:
            for (int x = fillStart; x < xEnd; ++x) stream(x, h - 1, x, 0);
            break;
        case CONSOLE_LOC_STREAM_RIGHT:
            for (int y = fillStart; y < yEnd; ++y) stream(0, y, w - 1, y);
            break;
        case CONSOLE_LOC_STREAM_LEFT:
            for (int y = fillStart; y < yEnd; ++y) stream(w - 1, y, 0, y);
            break;
        case CONSOLE_LOC_STREAM_DOWN_INTERIOR:
            // Only the direction of travel is inset: with 6 rows the particles go from row 1 to
            // row 4. The columns still follow the fill values, so the border columns take part
            // unless the caller passes 1 and -1.
            for (int x = fillStart; x < xEnd; ++x) stream(x, 1, x, h - 2);
            break;
        case CONSOLE_LOC_STREAM_UP_INTERIOR:
            for (int x = fillStart; x < xEnd; ++x) stream(x, h - 2, x, 1);
            break;
        case CONSOLE_LOC_STREAM_RIGHT_INTERIOR:
            for (int y = fillStart; y < yEnd; ++y) stream(1, y, w - 2, y);
            break;
        case CONSOLE_LOC_STREAM_LEFT_INTERIOR:
            for (int y = fillStart; y < yEnd; ++y) stream(w - 2, y, 1, y);
            break;
        // The centre-to-edge streams always cover their interior range.
        case CONSOLE_LOC_STREAM_HORZ_L:
            // The fill values are ignored and the border rows left out. Only the width has been
            // checked, so with 2 rows or fewer the loop does not run and nothing starts.
            for (int y = 1; y < h - 1; ++y) stream(w / 2, y, 0, y);
            break;
        case CONSOLE_LOC_STREAM_HORZ_R:
            // Starts one column right of the left-going stream, so the two share no cell: at a
            // width of 10, one runs from 5 to 0 and the other from 6 to 9.
            for (int y = 1; y < h - 1; ++y) stream(w / 2 + 1, y, w - 1, y);
            break;
        case CONSOLE_LOC_STREAM_VERT_U:
            for (int x = 1; x < w - 1; ++x) stream(x, h / 2, x, 0);
            break;
        case CONSOLE_LOC_STREAM_VERT_D:
            // The same split for rows: at a height of 8 the upward stream runs from 4 to 0 and
            // this one from 5 to 7.
            for (int x = 1; x < w - 1; ++x) stream(x, h / 2 + 1, x, h - 1);
            break;
        default:
            break;
    }
}

void Console::spawnParticle(const Particle2D::ParticleData* particle) {
    spawnParticle(particle, CONSOLE_LOC_CORNER_TL, CONSOLE_LOC_NONE, 0, 0);
}

void Console::spawnNamedParticle(const std::string& name, int location, int target) {
    const Particle2D::ParticleData* particle = nullptr;
    if (!getParticle2D(name, particle)) return;
    // With both fill values 0, a set covers exactly the console's own cells.
    spawnParticle(particle, location, target, 0, 0);
}

void Console::spawnParticleAt(const Particle2D::ParticleData* particle, const Pos2D& cell) {
    if (!particle) return;
    // These two calls go straight to startParticle, past the hold in spawnParticle, so they need
    // their own against a birth trigger that removes the console. The cell is passed on without a
    // bounds check.
    XTreeHold hold;
    startParticle(*engine_, particle, cell, nullptr);
}

void Console::spawnParticleAt(const Particle2D::ParticleData* particle, const Pos2D& cell,
                              const Pos2D& target) {
    if (!particle) return;
    XTreeHold hold;
    startParticle(*engine_, particle, cell, &target);
}

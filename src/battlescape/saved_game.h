#pragma once
// The battle's part of the save game, in the order the game manager writes it: the entity, item,
// prop and faction managers, one byte telling whether a battle exists, the battle and the score
// keeper, then a trailing section with the game mode and data folder ("GAME", the mode, the
// folder), which a save of an older build lacks. The game manager opens the file, keeps its log
// block and shows the messages.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

/// Why a save was refused, as the player is told it.
enum class SaveRefusal {
    NONE,        ///< it loaded
    NO_SAVE,     ///< there is no save file
    NOT_A_FILE,  ///< what bears the save's name is no file (a folder, a FIFO, a device)
    OTHER_GAME,  ///< a whole save of another game mode or data folder
    DAMAGED,     ///< short, damaged, naming records the data lacks, or its sections disagree
};

/// How a save is read whole before its sections: into blocks of `firstBlock` bytes, then each
/// twice the last, never moved; a save of more than `most` bytes is refused once one byte past
/// them has been read (the game's own kept game is not bounded).
struct SaveReading {
    size_t firstBlock = size_t{1} << 20;
    size_t most = size_t{1} << 28;
};

/// Writes every section; the battle only when one exists.
void serializeBattleGame(std::ostream& out);

/// Reads the sections into empty managers and makes `battleScape` the loaded battle (or none).
/// The stream is read to its end first: a save whose compressed data is damaged is refused for
/// that (the reader's own words), and a whole save of another game mode or data folder as such,
/// whatever its other sections hold. A short or damaged save, one naming records
/// the datasets lack, one with bytes past its game section, or one of another game mode or data
/// folder is refused with an ERROR naming what was wrong: nothing of it stays (managers empty, no
/// battle, the map and the battle's companions cleared), the scores stay as they were, and the
/// result is false. Sections that each read well but do not belong together (the managers saved
/// at different moments, handles that resolve to nothing or to an object in another place) are
/// damage too: the ERROR names the first disagreement. `cause`, when given, receives why it was
/// refused.
bool unserializeBattleGame(std::istream& in, SaveRefusal* cause = nullptr, const SaveReading& reading = {});

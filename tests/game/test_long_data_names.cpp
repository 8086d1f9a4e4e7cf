// A data text as long as a mod may write it, played: an armour named in 329 bytes passes the data
// checker's strict run, and putting it on in the sandbox shows the notice's start on the message
// strip and logs nothing. The notice's title used to log ERROR "Title too long: …", which the
// monkey, the sweeps and the battle tool take for a fault: the checker passed data the game then
// complained about.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/inventory_slots.h"
#include "data/name_tables.h"
#include "effects/sound_data.h"
#include "game/mission_console.h"
#include "interface/interface_msg.h"
#include "interface/inventory.h"
#include "interface/inventory_actions.h"
#include "interface/inventory_lines.h"
#include "interface/message_data.h"
#include "keyed_game_fixture.h"
#include "staged_mod.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(VANGUARD_SOURCE_DIR) / "content";

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A mod layer in the working folder: the shipped items, the Fatigues' display name (column 1,
/// "-" for the tag) set to `name`. Every soldier of the sandbox wears them.
fs::path layerNamingTheFatigues(const std::string& name) {
    const fs::path layer = fs::absolute("longnames-layer");
    fs::remove_all(layer);
    fs::create_directories(layer / "objects");
    std::string items = fileText(kContent / "data" / "objects" / "items.xt");
    const size_t line = items.find("\nFatigues ");
    const size_t dash = line == std::string::npos ? line : items.find(" - ", line);
    if (dash == std::string::npos || dash > items.find('\n', line + 1)) return fs::path();
    items.replace(dash + 1, 1, "\"" + name + "\"");
    std::ofstream(layer / "objects" / "items.xt", std::ios::binary) << items;
    return layer;
}

#ifdef VANGUARD_DATACHECK
/// `datacheck --strict` on the mod folder, as a mod's writer runs it: a root holding a copy of the
/// shipped core/, kiln/ and required.txt (the fonts are read through the virtual file system,
/// which follows no link) and the folder as "data-" + mod. Its exit code, then its output.
std::pair<int, std::string> dataCheckStrict(const fs::path& modFolder, const std::string& mod) {
    const fs::path root = fs::absolute("longnames-root");
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& entry : fs::directory_iterator(kContent))
        if (entry.path().filename().string().rfind("data", 0) != 0)
            fs::copy(entry.path(), root / entry.path().filename(), fs::copy_options::recursive);
    fs::create_directory_symlink(modFolder, root / ("data-" + mod));
    const std::string command =
        std::string(VANGUARD_DATACHECK) + " --strict --root '" + root.string() + "' --mod " + mod + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "cannot run " + command};
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
#endif

class LongDataNamesTest : public KeyedGameTest {
protected:
    /// Steps until the inventory has stood settled for a while.
    void settle() {
        for (int i = 0, still = 0; i < 500 && still < 40; ++i) {
            step();
            still = window->isSettled() ? still + 1 : 0;
        }
    }
    /// Types the letter of each item in the actor's hands, then "0": each goes to the ground.
    void emptyHands() {
        for (int round = 0; round < 4; ++round)
            for (const InvItemLine& line : window->actions().equipment().items) {
                const Item* item = line.item.get();
                const InvSlotData* slot = item ? item->getSlot() : nullptr;
                if (!slot || slot->useType != SLOT_USE_H) continue;
                type(line.letter);
                type('0');
                settle();
                break;
            }
    }

    CInventory* window = nullptr;
};

}  // namespace

// Putting the armour on showed "… puts on the Fatigues, xxx…" from column 0 and logged ERROR
// "Title too long: … | Console::setTitle()", and so did taking it off.
TEST_F(LongDataNamesTest, AnArmourNamedIn329BytesPassesTheCheckAndPutOnShowsTheNoticesStart) {
    const std::string armour = "Fatigues, " + std::string(318, 'x') + "Z";
    ASSERT_EQ(armour.size(), 329u);
    const fs::path layer = layerNamingTheFatigues(armour);
    ASSERT_FALSE(layer.empty()) << "no Fatigues line with a display name of \"-\" in items.xt";
    const fs::path mod = stageModFolder("longnames", {layer});
#ifdef VANGUARD_DATACHECK
    const auto [code, output] = dataCheckStrict(mod, "longnames");
    ASSERT_EQ(code, 0) << output;
#endif

    start(GAME_SANDBOX, mod.c_str());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    type('i');
    applyPendingDomains();
    window = static_cast<CInventory*>(inventoryConsole);
    ASSERT_NE(window, nullptr);
    settle();
    Entity* soldier = window->getActor().get();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->getArmor().get(), nullptr);
    ASSERT_EQ(soldier->getArmor()->getName(), armour);

    // Off into a hand (both must be free), then on again.
    emptyHands();
    type('z');
    settle();
    ASSERT_EQ(soldier->getArmor().get(), nullptr);
    type('z');
    settle();
    ASSERT_NE(soldier->getArmor().get(), nullptr);
    const auto& queue = interfaceMsgConsole->getQueue();
    ASSERT_GE(queue.size(), 2u);
    const Message& off = *queue[queue.size() - 2];
    const Message& on = *queue.back();
    ASSERT_EQ(off.messageTemplate, interfaceMessages[kMsgArmorOff].get());
    ASSERT_EQ(on.messageTemplate, interfaceMessages[kMsgArmorOn].get());
    for (const Message* m : {&off, &on}) EXPECT_NE(m->text.find(armour + "."), std::string::npos) << m->text;
    EXPECT_EQ(stripRow(), on.text.substr(0, 120));

    // Back on the map once the notice has gone, Space shows it again, cut as before, and then the
    // one before it; the strip keeps both whole.
    press(SDLK_ESCAPE);
    for (int i = 0; i < 1000 && !(inventoryConsole->isHidden() && interfaceMsgConsole->isHidden()); ++i)
        step();
    ASSERT_TRUE(interfaceMsgConsole->isHidden());
    for (const Message* shown : {&on, &off}) {
        press(SDLK_SPACE);
        step(10);
        EXPECT_EQ(queue[static_cast<size_t>(interfaceMsgConsole->getCurrent())].get(), shown);
        EXPECT_EQ(stripRow(), shown->text.substr(0, 120));
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

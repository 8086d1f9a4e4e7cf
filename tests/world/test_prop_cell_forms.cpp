// The saved forms of props and cells: written as laid down field by field, read back to the same
// bytes, and refused whole when damaged.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

#include "data/light_source.h"
#include "data/race_data.h"
#include "toolkit/savestream.h"
#include "world/traits/special_abilities.h"
#include "world_map_fixture.h"

namespace {

struct TraitForm {
    int32_t id;
    std::string tag;
    int32_t degree;
};

// A reference is a presence flag, followed by id and tag only when the flag is set, so an absent
// record takes no more than the flag.
void writeRef(std::ostream& out, bool present, int32_t id, const std::string& tag) {
    writeBinary(out, present);
    if (!present) return;
    writeBinary(out, id);
    writeString(out, tag);
}

// The number written is `count` when given, else the list's size. A form can so announce
// 0xFFFFFFF0 links while only two follow.
void writeLinks(std::ostream& out, const std::vector<int32_t>& links, std::optional<uint32_t> count) {
    writeLE32(out, count.value_or(static_cast<uint32_t>(links.size())));
    for (int32_t d : links) writeBinary(out, d);
}

void writeTraitForms(std::ostream& out, const std::vector<TraitForm>& traits, std::optional<uint32_t> count) {
    writeLE32(out, count.value_or(static_cast<uint32_t>(traits.size())));
    for (const TraitForm& t : traits) {
        writeRef(out, true, t.id, t.tag);
        writeBinary(out, t.degree);
    }
}

/// A prop as its saved form lays it down; the counts may be given apart from the lists.
struct PropForm {
    // A raw handle that no registered prop needs to hold: the load keeps the number as it is and
    // writes it back.
    uint32_t handle = 0x00050002;
    bool typePresent = true;
    int32_t typeId = 0;
    std::string typeTag;
    Pos3D pos{2, 1, 0};
    bool open = true, transparent = true;
    int32_t ascii = '/', viewAscii = '|', linkedCount = 2;
    bool linkedFromBelow = true;
    std::vector<int32_t> links{1, 4};
    std::optional<uint32_t> linkCount;
    int32_t fireLevel = 3;
    std::vector<TraitForm> traits;
    std::optional<uint32_t> traitCount;
    bool withAbility = true;
    bool withLight = true;

    // The order is the form itself: it has to follow Prop::serialize field by field, and a field
    // added there has to be added here. The counts can be overridden without touching the lists,
    // while withAbility and withLight also decide whether the part they announce follows.
    std::string bytes() const {
        std::ostringstream out;
        writeLE32(out, handle);
        writeRef(out, typePresent, typeId, typeTag);
        writeBinary(out, pos);
        writeBinary(out, open);
        writeBinary(out, transparent);
        writeBinary(out, ascii);
        writeBinary(out, viewAscii);
        writeBinary(out, linkedCount);
        writeBinary(out, linkedFromBelow);
        writeLinks(out, links, linkCount);
        writeBinary(out, fireLevel);
        writeTraitForms(out, traits, traitCount);
        writeBinary(out, withAbility);
        if (withAbility) {  // one held ability: its reference, created round, uses, last use; the stamp
            writeLE32(out, 1u);
            writeRef(out, true, 1, "ABILITY_1");
            // Created in round 0, used twice, last used in round 0: the live prop of the first
            // test reaches these by setting the round to 0 and calling markUsed twice.
            for (int32_t v : {0, 2, 0}) writeBinary(out, v);
            writeBinary(out, int32_t{0});
        }
        writeBinary(out, withLight);
        if (withLight) {
            writeBinary(out, int32_t{150});
            writeBinary(out, int32_t{4});
            writeBinary(out, true);
        }
        return out.str();
    }
};

struct AmbientForm {
    uint32_t source;
    int32_t soundId;
    int32_t volume;
};

/// A cell as its saved form lays it down.
struct CellForm {
    bool typePresent = true;
    int32_t typeId = 0;
    std::string typeTag;
    int32_t ascii = '.', sideAscii = '_';
    std::string name = "Ramp";
    Pos3D pos{1, 2, 1};
    bool passable = true, transparent = false;
    int32_t linkedCount = 3;
    bool linkedFromBelow = true;
    std::vector<int32_t> links{0, 4, 8};
    std::optional<uint32_t> linkCount;
    uint32_t prop = 0x00070001;
    int32_t blood = 0;
    int32_t fireLevel = 2, smokeLevel = 4;
    uint32_t entity = 0x00090003;
    std::vector<uint32_t> items{0x000a0000, 0x000b0004};
    std::optional<uint32_t> itemCount;
    std::vector<TraitForm> traits;
    std::optional<uint32_t> traitCount;
    // Source handle, sound 2 and volume 40. The id is looked up through the sound hook, where the
    // fixture's third sound, "drip", answers to it.
    std::vector<AmbientForm> ambient{{0x00070001, 2, 40}};
    std::optional<uint32_t> ambientCount;

    // The order has to follow Cell::serialize. Blood is saved as a race index, and the links,
    // items, traits and ambient sounds each carry their own count.
    std::string bytes() const {
        std::ostringstream out;
        writeRef(out, typePresent, typeId, typeTag);
        writeBinary(out, ascii);
        writeBinary(out, sideAscii);
        writeString(out, name);
        writeBinary(out, pos);
        writeBinary(out, passable);
        writeBinary(out, transparent);
        writeBinary(out, linkedCount);
        writeBinary(out, linkedFromBelow);
        writeLinks(out, links, linkCount);
        writeLE32(out, prop);
        writeBinary(out, blood);
        writeBinary(out, fireLevel);
        writeBinary(out, smokeLevel);
        writeLE32(out, entity);
        writeLE32(out, itemCount.value_or(static_cast<uint32_t>(items.size())));
        for (uint32_t h : items) writeLE32(out, h);
        writeTraitForms(out, traits, traitCount);
        writeLE32(out, ambientCount.value_or(static_cast<uint32_t>(ambient.size())));
        for (const AmbientForm& a : ambient) {
            writeLE32(out, a.source);
            writeBinary(out, a.soundId);
            writeBinary(out, a.volume);
        }
        return out.str();
    }
};

// Builds an object from the bytes and returns what it writes back, so equal bytes prove reading
// and writing at once. The stream's state after the load goes to `failed` when the caller asks for
// it.
template <typename T>
std::string reloaded(const std::string& bytes, bool* failed = nullptr) {
    std::istringstream in(bytes);
    T object(in);
    if (failed) *failed = in.fail();
    std::ostringstream out;
    object.serialize(out);
    return out.str();
}

/// Whether loading the bytes is refused whole: the stream failed and no type survived.
template <typename T>
bool refused(const std::string& bytes) {
    std::istringstream in(bytes);
    T object(in);
    return in.fail() && object.getData() == nullptr;
}

}  // namespace

// Supplies the records the default forms refer to, so that propForm() and cellForm() load as they
// are and a test can damage one field at a time.
class PropCellFormTest : public WorldMapTest {
protected:
    void SetUp() override {
        WorldMapTest::SetUp();
        // The order of registration gives the ids used in the forms. The prop form holds ability
        // 1, so a load that fell back to entry 0 would show. Four sounds make 4 the first id out
        // of range, and the one race below makes 1 the first bad blood index.
        for (const char* tag : {"ABILITY_0", "ABILITY_1"})
            abilities.push_back(hooks.addAbility(tag, SA_TRIGGER_MOVE));
        for (const char* tag : {"hum", "crackle", "drip", "wind"}) sounds.push_back(hooks.addSound(tag));
        traitCompendium.push_back(std::make_unique<TraitData>(TraitData{0, "Hard"}));
        auto race = std::make_unique<RaceData>();
        race->tag = "Human";
        raceCompendium.push_back(std::move(race));
    }

    // The default prop form with the door's id and tag, which are known only once the map fixture
    // has set up its records.
    PropForm propForm() const {
        PropForm form;
        form.typeId = map->door->id;
        form.typeTag = map->door->tag;
        form.traits = {{0, "Hard", 5}};
        return form;
    }

    std::vector<SpecialAbilityData*> abilities;
    std::vector<const SoundData*> sounds;

    CellForm cellForm() const {
        CellForm form;
        form.typeId = map->floor->id;
        form.typeTag = map->floor->tag;
        form.traits = {{0, "Hard", 2}};
        return form;
    }
};

TEST_F(PropCellFormTest, PropIsWrittenAsLaidDownAndReadBackIdentically) {
    // The door's record gets each optional part, since a prop takes its traits, ability and light
    // from its type when it is created. They have to be in place before map->build.
    map->door->traits = {Trait{traitCompendium[0].get(), 5}};
    map->door->specialAbilities = {abilities[1]};
    map->door->light = std::make_unique<LightSource>(LightSource{150, 4, true});
    // '|' must come out as the open door's side view; '=' would show that the closed one was
    // saved.
    map->door->sideAscii = '=';
    map->door->openSideAscii = '|';
    map->build({{"...", "...", "..+"}, {"...", "...", "..."}});
    // markUsed notes the current round, so the round is set to match the 0 the form holds as last
    // use.
    battle().round = 0;
    Prop* prop = TestBattleMap::propAt(2, 2, 0);
    prop->setOpenLook();
    prop->setPos(2, 1, 0);
    prop->modFireLevel(3);
    prop->findLinks();  // nothing around it holds a prop: no links
    prop->getSpecialAbilities()->getAbilities()[0]->markUsed();
    prop->getSpecialAbilities()->getAbilities()[0]->markUsed();

    PropForm form = propForm();
    // Values that depend on the run or on the empty surroundings replace the defaults: the handle
    // is whatever the manager gave, and no neighbour means no links.
    form.handle = prop->getHandle().getRaw();
    form.links.clear();
    form.linkedCount = 0;
    form.linkedFromBelow = false;
    const std::string bytes = saved(*prop);
    EXPECT_EQ(bytes, form.bytes());
    // Starts as true so that the check fails unless reloaded() has written to it.
    bool failed = true;
    EXPECT_EQ(reloaded<Prop>(bytes, &failed), bytes);
    EXPECT_FALSE(failed);

    // Every field, links included, comes back from the form itself.
    const std::string full = propForm().bytes();
    EXPECT_EQ(reloaded<Prop>(full, &failed), full);
    EXPECT_FALSE(failed);
    // Loading registers nothing and starts no sound.
    int ambientCalls = 0;
    battleHooks.ambientAddSound = [&](Prop*) { ++ambientCalls; };
    std::istringstream in(full);
    Prop loaded(in);
    EXPECT_EQ(ambientCalls, 0);
    EXPECT_EQ(loaded.getLinks(), (std::vector<int32_t>{1, 4}));
    EXPECT_TRUE(battle().getSAProps().empty());
}

TEST_F(PropCellFormTest, CellIsWrittenAsLaidDownAndReadBackIdentically) {
    const std::string full = cellForm().bytes();
    bool failed = true;
    EXPECT_EQ(reloaded<Cell>(full, &failed), full);
    EXPECT_FALSE(failed);

    std::istringstream in(full);
    Cell cell(in);
    EXPECT_EQ(cell.getBlood(), raceCompendium[0].get());
    EXPECT_EQ(cell.getItems().size(), 2u);
    ASSERT_EQ(cell.getAmbientSounds().size(), 1u);
    EXPECT_EQ(cell.getAmbientSounds()[0]->sound, sounds[2]);

    // A live cell: blood -1 gives no blood, and the mark of a walk is never saved.
    map->floor->traits = {Trait{traitCompendium[0].get(), 2}};
    // The cell stands outside the map, so the position it saves is the one given by setPos.
    Cell live(map->floor);
    live.setPos(1, 2, 1);
    live.setPathBlocked();
    live.modSmokeLevel(7);
    const std::string bytes = saved(live);
    std::istringstream again(bytes);
    Cell loaded(again);
    EXPECT_FALSE(again.fail());
    EXPECT_EQ(loaded.getBlood(), nullptr);
    EXPECT_FALSE(loaded.isPathBlocked());
    EXPECT_EQ(loaded.getSmokeLevel(), 7);
    // Equal bytes although the mark of the walk is set on one cell and not on the other: the mark
    // has no place in the form.
    EXPECT_EQ(saved(loaded), bytes);
}

// Regression: the saved forms trusted their indices: link directions indexed the table of nine
// steps, a blood race id and an ambient sound id indexed their compendiums, and a huge count was
// taken as a list size.
TEST_F(PropCellFormTest, DamagedFormsAreRefusedWhole) {
    // One damage for each form. A null prop or cell function leaves that form out of the case, and
    // a null cellReason means both forms give the same reason.
    struct Case {
        const char* name;
        std::function<void(PropForm&)> prop;
        std::function<void(CellForm&)> cell;
        /// What the refusal names (the field, its value, what it must be); "" when the bytes ran
        /// out. The prop's, then the cell's when it differs.
        const char* reason;
        const char* cellReason = nullptr;
    };
    // Limits are tried with the first value past them: direction 9 of 0 to 8, ten links of nine,
    // race 1 where only race 0 exists, sound 4 where 0 to 3 exist. The ten links are valid
    // directions, so only their count can be refused. An item count of 60000 lies within the limit
    // and fails only when the bytes run out, so it names no reason.
    const Case cases[] = {
        {"link direction 9",
         [](PropForm& f) {
             f.links = {1, 9};
         },
         [](CellForm& f) { f.links = {9}; }, "support link direction 9, must be 0 to 8"},
        {"link direction -1", [](PropForm& f) { f.links = {-1}; },
         [](CellForm& f) {
             f.links = {0, -1};
         },
         "support link direction -1, must be 0 to 8"},
        {"more links than directions", [](PropForm& f) { f.links = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0}; },
         [](CellForm& f) { f.links = std::vector<int32_t>(10, 4); }, "a list of 10 entries, at most 9"},
        {"huge link count", [](PropForm& f) { f.linkCount = 0xFFFFFFF0u; },
         [](CellForm& f) { f.linkCount = 0x7FFFFFFFu; }, "a list of 4294967280 entries, at most 9",
         "a list of 2147483647 entries, at most 9"},
        {"huge trait count", [](PropForm& f) { f.traitCount = 0xFFFFFFFFu; },
         [](CellForm& f) { f.traitCount = 5000; }, "a list of 4294967295 entries, at most ",
         "a list of 5000 entries, at most "},
        {"no type", [](PropForm& f) { f.typePresent = false; }, [](CellForm& f) { f.typePresent = false; },
         ": no prop record", "no cell record"},
        {"blood race 1 of 1", nullptr, [](CellForm& f) { f.blood = 1; },
         "blood of race 1, must be -1 (none) or one of the 1 races"},
        {"blood race -2", nullptr, [](CellForm& f) { f.blood = -2; }, "blood of race -2, must be -1 (none)"},
        {"ambient sound 4 of 4", nullptr, [](CellForm& f) { f.ambient[0].soundId = 4; },
         "ambient sound 4, which no sound is"},
        {"ambient sound -1", nullptr, [](CellForm& f) { f.ambient[0].soundId = -1; },
         "ambient sound -1, which no sound is"},
        {"huge item count", nullptr, [](CellForm& f) { f.itemCount = 0xFFFFFFFFu; },
         "a list of 4294967295 entries, at most "},
        {"item count beyond the stream", nullptr, [](CellForm& f) { f.itemCount = 60000; }, ""},
        {"huge ambient count", nullptr, [](CellForm& f) { f.ambientCount = 0x80000000u; },
         "2147483648 ambient sounds, at most "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking the fault also clears it, so the cell's check does not see the prop's. An empty
        // reason demands that no fault was noted, which find("") could not show, as it succeeds on
        // any text.
        const auto expectNamed = [](const char* reason) {
            const std::string named = takeSavedFault();
            if (*reason)
                EXPECT_NE(named.find(reason), std::string::npos) << named;
            else
                EXPECT_EQ(named, "");
        };
        takeSavedFault();
        if (c.prop) {
            PropForm form = propForm();
            c.prop(form);
            EXPECT_TRUE(refused<Prop>(form.bytes()));
            expectNamed(c.reason);
        }
        if (c.cell) {
            CellForm form = cellForm();
            c.cell(form);
            EXPECT_TRUE(refused<Cell>(form.bytes()));
            expectNamed(c.cellReason ? c.cellReason : c.reason);
        }
    }
    // Without a sound lookup no ambient entry can be restored.
    battleHooks.soundById = nullptr;
    // The form itself is undamaged, so the refusal comes from the lookup alone: a sound id that
    // cannot be turned into its record fails the cell instead of being dropped.
    EXPECT_TRUE(refused<Cell>(cellForm().bytes()));
}

// An ambient volume was taken as it came: 2^31-1 overflowed the sum of a cell's sounds and the
// mixer's scaling. A volume outside 0..100 makes the save damaged.
TEST_F(PropCellFormTest, AmbientVolumeOutsideZeroToHundredIsRefused) {
    // Both ends of the range load; the values next to them and the extremes of the type are
    // refused.
    const struct {
        int32_t volume;
        bool refusedForm;
    } cases[] = {{0, false}, {100, false}, {101, true}, {-1, true}, {INT32_MAX, true}, {INT32_MIN, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        CellForm form = cellForm();
        form.ambient[0].volume = c.volume;
        takeSavedFault();
        EXPECT_EQ(refused<Cell>(form.bytes()), c.refusedForm);
        EXPECT_EQ(takeSavedFault(),
                  c.refusedForm ? "ambient sound volume " + std::to_string(c.volume) + ", must be 0 to 100"
                                : std::string());
    }
}

TEST_F(PropCellFormTest, EveryCutFormIsRefused) {
    // The loops stop one byte short of the full forms, which load. The cut at 0 is the empty
    // stream, and the others fall inside numbers and tags as well as between fields and list
    // entries.
    const std::string prop = propForm().bytes(), cell = cellForm().bytes();
    for (size_t n = 0; n < prop.size(); ++n)
        EXPECT_TRUE(refused<Prop>(prop.substr(0, n))) << "prop cut at " << n;
    for (size_t n = 0; n < cell.size(); ++n)
        EXPECT_TRUE(refused<Cell>(cell.substr(0, n))) << "cell cut at " << n;
}

// The ambient sound system: what placing and removing props writes into the cells, which loops
// the focus unit's cell starts, keeps and halts in the twelve groups, the fire loop, the focus
// unit's life and the halting of every channel, all through a recording mixer.
#include <algorithm>
#include <random>
#include <sstream>
#include <tuple>

#include "ambient_fixture.h"
#include "effects/sound_commands.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/world_objects.h"

namespace {

// Builds the text RecordingSoundOutput::setSoundVolume() records, so its wording and field order
// have to stay the same as there or the comparisons of whole call lists fail.
std::string vol(int sample, int volume) {
    return "volume " + std::to_string(sample) + " " + std::to_string(volume);
}
// An ambient loop as RecordingSoundOutput::playSample() writes it: a loop count of -1 and a
// fade-in of 3000 ms. The expected lists put the volume call before it, so a loop has its volume
// when it starts.
std::string loop(int group, int sample) {
    return "playSample " + std::to_string(group) + " " + std::to_string(sample) + " -1 3000";
}
std::string halt(int group) {
    return "haltGroup " + std::to_string(group);
}
// The bound is inclusive, so the fire group is halted along with the prop loops' groups, in
// ascending order.
std::vector<std::string> haltEveryGroup() {
    std::vector<std::string> calls;
    for (int g = 0; g <= AmbientSoundSystem::kFireGroup; ++g) calls.push_back(halt(g));
    return calls;
}

using CellEntries = std::vector<std::tuple<uint32_t, const SoundData*, int>>;

/// Every cell's entries: source, sound and volume in list order.
std::vector<CellEntries> everyCellsEntries() {
    std::vector<CellEntries> all;
    for (int z = 0; z < cellMap.getSizeZ(); ++z)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x) {
                CellEntries list;
                // The raw handle tells two props with the same sound and volume apart, which the
                // other two fields could not.
                for (const auto& e : cellMap.at(x, y, z)->getAmbientSounds())
                    list.emplace_back(e->source.getRaw(), e->sound, e->volume);
                // Cells without entries are kept as empty lists, so a position in the result
                // stands for the same cell in two snapshots of one map.
                all.push_back(std::move(list));
            }
    return all;
}

using AmbientCells = AmbientTest;

// A range of 0 puts an entry in each cell of the map at full volume, whatever the distance. Only
// the level counts: 100 on the prop's own, 50 one up, 25 two up.
TEST_F(AmbientCells, SoundWithoutRangeIsHeardEverywhereHalvedByLevel) {
    floorMap(6, 6, 3);
    place(&ambient("Wind", 0), Pos3D(2, 2, 0));
    const char* byLevel[] = {"Wind 100", "Wind 50", "Wind 25"};
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(heardAt(Pos3D(x, y, z)), std::vector<std::string>{byLevel[z]}) << x << y << z;
}

TEST_F(AmbientCells, RangedSoundReachesItsSphereInsideItsBox) {
    floorMap(20, 20, 3);
    // Range 5 (kept as 6), heard one level up and down, falling off linearly from the prop.
    place(&ambient("Pump", 5, 1), Pos3D(10, 10, 0));
    // The volumes work out as 100 minus the whole part of 100 * d / 6, with d cut to a whole
    // number. One cell away gives 100 - 16 = 84, five give 100 - 83 = 17. At (14,14) d is 5.66,
    // cut to 5, so 17 again. At (13,13,1) d is 4, giving 34, which the level halves to 17.
    const struct {
        Pos3D at;
        const char* heard;  ///< "" when the cell holds no entry
    } cases[] = {
        {{10, 10, 0}, "Pump 100"}, {{11, 10, 0}, "Pump 84"}, {{15, 10, 0}, "Pump 17"},  // d² = 25
        {{16, 10, 0}, ""},         // d² = 36 is in range, but the box ends at 5 cells
        {{14, 14, 0}, "Pump 17"},  // d² = 32
        {{15, 14, 0}, ""},         // d² = 41
        {{10, 10, 1}, "Pump 42"},  // one level up: halved
        {{13, 13, 1}, "Pump 17"},  // d² = 9 + 9 + 1: the level counts as a cell distance
        {{10, 10, 2}, ""},         // beyond the level range
    };
    for (const auto& c : cases) {
        const std::vector<std::string> expected =
            *c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{};
        EXPECT_EQ(heardAt(c.at), expected) << toString(c.at);
    }
}

// Places and removes props in unrelated orders and compares the cells' entries with a snapshot
// taken before, which catches entries left behind, lost or moved within a list.
TEST_F(AmbientCells, AddingThenRemovingRandomPropsRestoresEveryCell) {
    floorMap(24, 24, 3);
    // The fixed seed gives the same props and cells on each run of a build, so a failure can be
    // repeated.
    std::mt19937 rng(46);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<SoundData*> sounds;
    // Eight sounds go twice round the four falloff types, while ranges from 0 to 8 mix sounds
    // heard across the whole map with local ones.
    for (int i = 0; i < 8; ++i)
        sounds.push_back(
            &ambient("S" + std::to_string(i), pick(0, 8), pick(0, 2), i % FALLOFF_TYPE_COUNT, pick(0, 2)));
    // Draws until it finds a cell without a prop. The loop ends quickly because at most 43 of the
    // 1728 cells are taken.
    auto freeCell = [&] {
        for (;;) {
            const Pos3D at(pick(0, 23), pick(0, 23), pick(0, 2));
            if (cellMap.at(at)->getProp().isNull()) return at;
        }
    };
    // These three props stay to the end, so the snapshot holds entries that the later removals
    // must leave alone.
    for (int i = 0; i < 3; ++i) place(sounds[static_cast<size_t>(pick(0, 7))], freeCell());
    const auto before = everyCellsEntries();

    std::vector<Pos3D> added;
    for (int i = 0; i < 40; ++i) {
        // The cell is drawn before its prop is placed, and the next draw sees that prop, so no
        // cell is listed twice for removal.
        added.push_back(freeCell());
        place(sounds[static_cast<size_t>(pick(0, 7))], added.back());
    }
    // Removing in another order than placing takes entries from the middle of the cells' lists,
    // not just from one end.
    std::shuffle(added.begin(), added.end(), rng);
    for (size_t i = 0; i < added.size(); ++i) {
        cellMap.at(added[i])->removeProp();
        // The scan of the whole map runs once, after the 21st of the 40 removals, when removed and
        // remaining props are mixed. An entry whose source handle no longer resolves belongs to a
        // prop already gone.
        if (i != added.size() / 2) continue;
        for (int z = 0; z < cellMap.getSizeZ(); ++z)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int x = 0; x < cellMap.getSizeX(); ++x)
                    for (const auto& e : cellMap.at(x, y, z)->getAmbientSounds())
                        ASSERT_NE(e->source.get(), nullptr)
                            << "an entry outlived its prop at " << x << y << z;
    }
    // Order inside each list counts too, so a removal has to keep the remaining entries in
    // sequence.
    EXPECT_EQ(everyCellsEntries(), before);
}

TEST_F(AmbientCells, MisusesAreLogged) {
    floorMap(4, 4, 1);
    // Created but not put into a cell, so the prop has no position. Both calls must log an error
    // and leave the cells without entries.
    Prop& unplaced = *WorldFactories::createProp(&propType(&ambient("Hum", 3))).get();
    ambientSoundSystem.addAmbientSound(unplaced);
    ambientSoundSystem.removeAmbientSound(unplaced);
    EXPECT_EQ(heardAt(Pos3D(0, 0, 0)), std::vector<std::string>{});
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{
                  "called before Prop pos set | AmbientSoundSystem::addAmbientSound()",
                  "called on a Prop with no pos | AmbientSoundSystem::removeAmbientSound()"}));

    SoundData& odd = ambient("Odd", 0);
    // The count is one past the last valid type, here 4. The sound has range 0, so the type is
    // checked even where distance plays no part.
    odd.falloff = FALLOFF_TYPE_COUNT;
    EXPECT_EQ(fatalOf([&] { place(&odd, Pos3D(1, 1, 0)); }),
              "unknown soundFalloffType: 4 | AmbientSoundSystem::addAmbientSound()");
}

using AmbientLoops = AmbientTest;

TEST_F(AmbientLoops, PropsOfOneSoundPlayOneLoopWithTheirVolumesSummed) {
    floorMap(20, 20, 1);
    SoundData& hum = ambient("Hum", 9);  // kept as 10: 70 at three cells, 50 at five
    place(&hum, Pos3D(7, 10, 0));
    place(&hum, Pos3D(10, 15, 0));
    // The cell keeps one entry per prop, in the order of placing; they are summed only when the
    // focus unit hears the cell.
    EXPECT_EQ(heardAt(Pos3D(10, 10, 0)), (std::vector<std::string>{"Hum 70", "Hum 50"}));
    listenFrom(unitAt(Pos3D(10, 10, 0)));
    // The sum of 70 + 50 = 120 is capped at 100, and the two props share a single loop in group 0.
    EXPECT_EQ(out.calls, (std::vector<std::string>{vol(sampleOf(hum), 100), loop(0, sampleOf(hum))}));
}

TEST_F(AmbientLoops, MovingOnKeepsTheLoopsHeardOnHaltsTheOthersAndFadesTheNewOnesIn) {
    floorMap(20, 5, 1);
    // A and C reach two cells, so each is heard at one end of the walk only. B, kept as 21, is
    // heard at both: three cells away 100 - 14 = 86, seven away 100 - 33 = 67.
    SoundData& a = ambient("A", 2);
    SoundData& b = ambient("B", 20);
    SoundData& c = ambient("C", 2);
    place(&a, Pos3D(2, 2, 0));
    place(&b, Pos3D(5, 2, 0));
    place(&c, Pos3D(12, 2, 0));
    Entity& unit = unitAt(Pos3D(2, 2, 0));
    listenFrom(unit);
    EXPECT_EQ(out.calls, (std::vector<std::string>{vol(sampleOf(a), 100), loop(0, sampleOf(a)),
                                                   vol(sampleOf(b), 86), loop(1, sampleOf(b))}));

    out.calls.clear();
    moveTo(unit, Pos3D(12, 2, 0));
    ambientSoundSystem.update();
    // B goes on in its group at its new volume; C takes the group A left.
    EXPECT_EQ(out.calls, (std::vector<std::string>{halt(0), vol(sampleOf(b), 67), vol(sampleOf(c), 100),
                                                   loop(0, sampleOf(c))}));
    // The slot that played on comes first and the new one is added behind it, although C has the
    // lower group number.
    EXPECT_EQ(slotTexts(), (std::vector<std::string>{"B@1", "C@0"}));
}

TEST_F(AmbientLoops, ThirteenSoundsInOneCellPlayTwelveLoopsAndOneError) {
    floorMap(5, 5, 1);
    std::vector<std::string> expected;
    for (int i = 0; i < 13; ++i) {
        SoundData& s = ambient("S" + std::to_string(i), 0);
        // Rows of five fill the cells up to (2,2), which leaves (4,4) free for the listener.
        place(&s, Pos3D(i % 5, i / 5, 0));
        // Sounds take groups 0 to 11 in the order of placing. The thirteenth is expected to make
        // no mixer call, just the error below.
        if (i < 12) expected.insert(expected.end(), {vol(sampleOf(s), 100), loop(i, sampleOf(s))});
    }
    listenFrom(unitAt(Pos3D(4, 4, 0)));
    EXPECT_EQ(out.calls, expected);
    EXPECT_EQ(slotTexts().size(), 12u);
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Ambient sounds at position ((4,4,0)) exceeded "
                                       "channel limit (12) | AmbientSoundSystem::updateAmbient()"});
}

TEST_F(AmbientLoops, AMissingAmbientGroupIsPassedOver) {
    floorMap(4, 4, 1);
    // With group 3 gone, eleven groups are left for twelve sounds. S3 moves on to group 4 and so
    // forth up to S10 in group 11, and S11 finds none free.
    internalSoundGroups[3] = nullptr;
    for (int i = 0; i < 12; ++i) place(&ambient("S" + std::to_string(i), 0), Pos3D(i % 4, i / 4, 0));
    listenFrom(unitAt(Pos3D(3, 3, 0)));
    const auto slots = slotTexts();
    ASSERT_EQ(slots.size(), 11u);
    EXPECT_EQ(slots[3], "S3@4");
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"No free ambient group available to play sound | "
                                       "AmbientSoundSystem::updateAmbient()"});
}

TEST_F(AmbientLoops, ChangesAroundAStillListenerAreHeardAtTheNextUpdate) {
    floorMap(12, 12, 1);
    SoundData& a = ambient("A", 4);  // kept as 5: 60 at two cells
    SoundData& b = ambient("B", 4);
    place(&a, Pos3D(3, 5, 0));
    Entity& unit = unitAt(Pos3D(5, 5, 0));
    listenFrom(unit);

    out.calls.clear();
    ambientSoundSystem.update();
    EXPECT_TRUE(out.calls.empty()) << "standing still re-hears nothing";

    place(&b, Pos3D(7, 5, 0));
    ambientSoundSystem.update();
    // Placing B has the whole cell heard again: A, already playing, just gets its volume set once
    // more, while B starts in the next free group.
    EXPECT_EQ(out.calls,
              (std::vector<std::string>{vol(sampleOf(a), 60), vol(sampleOf(b), 60), loop(1, sampleOf(b))}));

    // A prop whose sound plays goes: its loop stops; one whose sound does not: nothing to do.
    out.calls.clear();
    place(&ambient("Far", 1), Pos3D(11, 11, 0));
    cellMap.at(Pos3D(11, 11, 0))->removeProp();
    ambientSoundSystem.update();
    cellMap.at(Pos3D(3, 5, 0))->removeProp();
    ambientSoundSystem.update();
    // The first two calls come from the update after Far came and went: the cell is heard again
    // but no loop changes. The last two follow A's removal, which halts group 0 and sets B's
    // volume again.
    EXPECT_EQ(out.calls, (std::vector<std::string>{vol(sampleOf(a), 60), vol(sampleOf(b), 60), halt(0),
                                                   vol(sampleOf(b), 60)}));
}

// A prop placed in the focus unit's own cell used to go unheard until the unit moved: only
// props at a distance asked for the cell to be heard again.
TEST_F(AmbientLoops, PropPlacedWhereTheFocusUnitStandsIsHeardAtTheNextUpdate) {
    floorMap(6, 6, 1);
    Entity& unit = unitAt(Pos3D(2, 2, 0));
    listenFrom(unit);
    SoundData& hum = ambient("Hum", 3);
    place(&hum, Pos3D(2, 2, 0));
    ambientSoundSystem.update();
    // Nothing was cleared after listenFrom(), so the list also shows that the empty cell had made
    // no calls before the prop came.
    EXPECT_EQ(out.calls, (std::vector<std::string>{vol(sampleOf(hum), 100), loop(0, sampleOf(hum))}));
}

// A unit wider than one cell hears from its centre, which is not its origin: it used to be heard
// anew in every step because the stored position was the origin.
TEST_F(AmbientLoops, WideUnitStandingStillIsNotHeardAnewEveryStep) {
    floorMap(8, 8, 1);
    place(&ambient("Hum", 0), Pos3D(0, 0, 0));
    // A width of 3 is needed here: a one-cell unit has its centre at its origin and could not show
    // the difference.
    listenFrom(unitAt(Pos3D(2, 2, 0), 3));
    out.calls.clear();
    ambientSoundSystem.update();
    EXPECT_TRUE(out.calls.empty());
}

TEST_F(AmbientLoops, SoundsWithoutALoadedSampleAreSkipped) {
    floorMap(5, 5, 1);
    SoundData& mute = ambient("Mute", 0);
    // Mute is placed first, yet it must not use up a group: Hum still gets group 0.
    mute.samples.clear();
    SoundData& hum = ambient("Hum", 0);
    place(&mute, Pos3D(0, 0, 0));
    place(&hum, Pos3D(1, 0, 0));
    fire->samples.clear();
    cellMap.at(Pos3D(2, 2, 0))->modFireLevel(3);
    listenFrom(unitAt(Pos3D(2, 2, 0)));
    EXPECT_EQ(out.calls, (std::vector<std::string>{vol(sampleOf(hum), 100), loop(0, sampleOf(hum))}));
    // The cell burns at level 3, but without a fire sample the level stays 0, so the system does
    // not take a fire loop for playing.
    EXPECT_EQ(ambientSoundSystem.getFireLevel(), 0);
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(AmbientLoops, WithoutPropSoundsNothingPlaysButTheCellsStillHear) {
    soundTypeEnabled[SOUND_PROP] = false;
    floorMap(3, 3, 1);
    place(&ambient("Hum", 0), Pos3D(0, 0, 0));
    listenFrom(unitAt(Pos3D(1, 1, 0)));
    EXPECT_TRUE(out.calls.empty());
    // Switching the type off affects playing alone; the entries are still written into the cells.
    EXPECT_EQ(heardAt(Pos3D(2, 2, 0)), std::vector<std::string>{"Hum 100"});
}

TEST_F(AmbientLoops, AFocusUnitThatCannotHearSilencesEverythingUntilANewFocus) {
    const struct {
        const char* name;
        void (*hurt)(Entity&);
    } cases[] = {
        {"dead", [](Entity& u) { u.setAttribCurrent(ATTRIB_HP, 0); }},
        {"unconscious", [](Entity& u) { u.setStun(u.getAttribCurrent(ATTRIB_HP)); }},
        {"gone", [](Entity& u) { entityManager.remove(u.getHandle(), true); }},
    };
    for (const auto& c : cases) {
        floorMap(4, 4, 1);
        SoundData& hum = ambient(std::string("Hum") + c.name, 0);
        place(&hum, Pos3D(0, 0, 0));
        cellMap.at(Pos3D(1, 1, 0))->modFireLevel(1);
        Entity& unit = unitAt(Pos3D(1, 1, 0));
        listenFrom(unit);
        // Group 0 holds the hum and group 12 the fire, so both kinds of loop are running before
        // the unit is hurt.
        ASSERT_EQ(out.playing, (std::set<int>{0, 12})) << c.name;

        out.calls.clear();
        c.hurt(unit);
        ambientSoundSystem.update();
        // Each group is halted, including those that played nothing.
        EXPECT_EQ(out.calls, haltEveryGroup()) << c.name;
        EXPECT_TRUE(out.playing.empty()) << c.name;
        EXPECT_TRUE(slotTexts().empty()) << c.name;
        EXPECT_EQ(ambientSoundSystem.getFireLevel(), 0) << c.name;
        ambientSoundSystem.update();
        EXPECT_TRUE(out.playing.empty()) << c.name;

        // A new focus that has gone before the update silences as well.
        Entity& next = unitAt(Pos3D(2, 2, 0));
        // The focus is set directly because listenFrom() would hear the cell at once, and the unit
        // has to be gone before the first update.
        ambientSoundSystem.setFocusEntity(next.getHandle());
        entityManager.remove(next.getHandle(), true);
        ambientSoundSystem.update();
        EXPECT_TRUE(out.playing.empty()) << c.name;
        EXPECT_TRUE(ambientSoundSystem.getFocus().isNull()) << c.name;
        // Clears the system's state before the next case builds a new map.
        ambientSoundSystem.reset();
    }
}

// Halting every channel ("KILL", the mute) used to leave the slots and the fire level set: the
// system took its loops for playing and never started them again.
TEST_F(AmbientLoops, LoopsPlayAgainAfterEveryChannelWasHalted) {
    floorMap(4, 4, 1);
    SoundData& hum = ambient("Hum", 0);
    place(&hum, Pos3D(0, 0, 0));
    cellMap.at(Pos3D(1, 1, 0))->modFireLevel(1);
    listenFrom(unitAt(Pos3D(1, 1, 0)));

    out.calls.clear();
    stopAllSounds();
    EXPECT_TRUE(out.playing.empty());
    ambientSoundSystem.update();
    // The unit has not moved and no prop has changed, so the halt itself must make the next update
    // start both loops afresh.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"haltAll", vol(sampleOf(hum), 100), loop(0, sampleOf(hum)),
                                                   vol(kFireSample, 10), loop(12, kFireSample)}));
    EXPECT_EQ(out.playing, (std::set<int>{0, 12}));
}

using AmbientFire = AmbientTest;

TEST_F(AmbientFire, FireAroundTheFocusUnitSetsTheLoopsVolumeOnceASecond) {
    floorMap(10, 10, 2);
    const Pos3D burning[] = {{5, 5, 0}, {4, 5, 0}, {6, 6, 0}};  // underfoot, west, south-east
    for (const Pos3D& p : burning) cellMap.at(p)->modFireLevel(1);
    listenFrom(unitAt(Pos3D(5, 5, 0)));
    // Fire counts 10 per level underfoot, 5 at a side and 3 at a corner: 10 + 5 + 3 = 18.
    EXPECT_EQ(out.calls, (std::vector<std::string>{vol(kFireSample, 18), loop(12, kFireSample)}));
    EXPECT_EQ(ambientSoundSystem.getFireLevel(), 18);

    out.calls.clear();
    for (const Pos3D& p : burning) cellMap.at(p)->extinguish();
    now += 999;
    ambientSoundSystem.update();
    EXPECT_TRUE(out.calls.empty()) << "looked at again only once a second";
    // The check is due at exactly 1000 ms. It finds no fire left, and a level of 0 halts the group
    // instead of playing on at volume 0.
    now += 1;
    ambientSoundSystem.update();
    EXPECT_EQ(out.calls, std::vector<std::string>{halt(12)});
    EXPECT_EQ(ambientSoundSystem.getFireLevel(), 0);
}

TEST_F(AmbientFire, FireLevelCountsTheFootprintItsSidesAndItsCorners) {
    // Level and volume are separate columns because only the volume is capped: fire 11 underfoot
    // gives a level of 110 played at 100. For the wide unit, one footprint cell, two side cells
    // and a corner make 10 + 5 + 5 + 3 = 23. The burning prop gives (1 + 2) * 5 = 15.
    const struct {
        const char* name;
        Pos3D origin;
        int size;
        std::vector<std::tuple<Pos3D, int, int>> fires;  ///< cell, its fire, its prop's fire
        int level;
        int volume;
    } cases[] = {
        {"a burning prop counts with its cell", {5, 5, 0}, 1, {{{5, 4, 0}, 1, 2}}, 15, 15},
        {"another level does not count", {5, 5, 0}, 1, {{{5, 5, 1}, 4, 0}}, 0, 0},
        {"two cells away does not count", {5, 5, 0}, 1, {{{7, 5, 0}, 4, 0}}, 0, 0},
        {"a wide unit: footprint, east side, corner",
         {5, 5, 0},
         2,
         {{{6, 6, 0}, 1, 0}, {{7, 5, 0}, 1, 0}, {{7, 6, 0}, 1, 0}, {{7, 7, 0}, 1, 0}},
         23,
         23},
        {"the map's corner", {0, 0, 0}, 1, {{{0, 0, 0}, 1, 0}, {{1, 0, 0}, 1, 0}, {{1, 1, 0}, 1, 0}}, 18, 18},
        {"loudness stops at 100", {5, 5, 0}, 1, {{{5, 5, 0}, 11, 0}}, 110, 100},
    };
    for (const auto& c : cases) {
        floorMap(10, 10, 2);
        for (const auto& [at, cellFire, propFire] : c.fires) {
            cellMap.at(at)->modFireLevel(cellFire);
            if (propFire) place(nullptr, at).modFireLevel(propFire);
        }
        Entity& unit = unitAt(c.origin, c.size);
        ambientSoundSystem.reset();
        // Cleared after the reset, so that calls made by the reset or left from the previous case
        // stay out of the comparison.
        out.calls.clear();
        listenFrom(unit);
        EXPECT_EQ(ambientSoundSystem.getFireLevel(), c.level) << c.name;
        const std::vector<std::string> expected =
            c.level ? std::vector<std::string>{vol(kFireSample, c.volume), loop(12, kFireSample)}
                    : std::vector<std::string>{};
        EXPECT_EQ(out.calls, expected) << c.name;
    }
}

using EffectsHooks = AmbientTest;

TEST_F(EffectsHooks, SavedCellsNameTheirAmbientSoundsById) {
    floorMap(4, 4, 1);
    SoundData& hum = ambient("Hum", 0);
    place(&hum, Pos3D(0, 0, 0));
    std::stringstream form;
    cellMap.at(Pos3D(2, 1, 0))->serialize(form);
    // Reading the cell back has to turn the stored id into the same compendium object, hence the
    // comparison of pointers below.
    Cell read(form);
    ASSERT_EQ(read.getAmbientSounds().size(), 1u);
    EXPECT_EQ(read.getAmbientSounds()[0]->sound, &hum);
    // One past the last id and -1 are the nearest invalid ids on either side; both give null.
    EXPECT_EQ(battleHooks.soundById(static_cast<int>(soundCompendium.size())), nullptr);
    EXPECT_EQ(battleHooks.soundById(-1), nullptr);
}

TEST_F(EffectsHooks, PositionalSoundsAreHeardByThePlayersNearestSoldier) {
    floorMap(30, 3, 1);
    SoundData& shot = addRecord(soundCompendium, "Shot");
    shot.soundType = SOUND_UI;
    shot.maxRange = 11;  // a range of 10
    const Pos3D at(0, 1, 0);
    EXPECT_FALSE(battleHooks.playSoundAtPos(at, &shot, -1)) << "nobody hears without a player's faction";
    Handle<Faction> player = addFaction(0);
    Entity& soldier = unitAt(Pos3D(10, 1, 0));
    player->addMember(soldier.getHandle(), true);
    EXPECT_TRUE(battleHooks.playSoundAtPos(at, &shot, -1));
    // Ten cells away was still heard, so the limit is inclusive; one cell further is out of range.
    moveTo(soldier, Pos3D(11, 1, 0));
    EXPECT_FALSE(battleHooks.playSoundAtPos(at, &shot, -1));
}

}  // namespace

#pragma once
// The battle's calls up the layers. The world and the battle sit below the special abilities,
// the mission generation, the particles and sounds, the messages and the map view, yet events
// on the battlefield must reach all of them. Each layer above installs its entries here at
// start-up (the game, the tools and the test mains call the layers' install functions); an
// entry nobody installed does nothing and answers false, null or empty, so the world's own
// tests run with recording fakes or with nothing at all.
//
// The free functions below are what world and battle code call; they forward to the entries.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/sound_groups.h"

class Entity;
class Item;
class Prop;
class Faction;
class MessageTemplate;
class SoundData;
class SpecialAbilityData;
class SpecialAbilityEffect;
class SpecialAbilities;
struct ParticleSpecialData;
struct TriggeredAbility;
struct ExplosionPayload;
namespace Particle2D {
struct ParticleData;
}

/// The area a collected ability acts on around its holder at a turn boundary.
struct AbilityArea {
    int radius = 0;          ///< across
    int verticalRadius = 0;  ///< up and down
    int shape = 0;           ///< the area type of BattleScape::markArea
    int visibility = 0;      ///< the area-visibility value of the target's sight test
};

struct BattleHooks {
    // ---- Special abilities: facts about a definition (the world knows them by pointer).
    std::function<int(const SpecialAbilityData&)> abilityId;
    std::function<std::string(const SpecialAbilityData&)> abilityTag;
    /// saTriggerType of the definition.
    std::function<int(const SpecialAbilityData&)> abilityTriggerType;
    /// The DESTROY_COUNT and REMOVE_COUNT trigger data (0: no limit).
    std::function<int(const SpecialAbilityData&)> abilityDestroyCount;
    std::function<int(const SpecialAbilityData&)> abilityRemoveCount;
    /// saEffectType of the definition's first effect; SA_EFFECT_COUNT when it has none.
    std::function<int(const SpecialAbilityData&)> abilityFirstEffectType;
    /// Reads a saved reference to a definition (readCompendiumRef over the definitions: a tag
    /// they lack is noted in missingDataObjects, a damaged one refused).
    std::function<bool(std::istream& in, const SpecialAbilityData*& data)> readAbilityRef;
    /// The definition's E_HELD_ITEM_CONSUME trigger conditions: how many it has, and whether
    /// the k-th of them passes for a held item's display name (a use consumes that item).
    std::function<int(const SpecialAbilityData&)> abilityConsumeCount;
    std::function<bool(const SpecialAbilityData&, int k, const std::string& itemName)> abilityConsumes;
    /// saModStat: the value changed by an operatorType and an amount, then clamped to
    /// lower .. upper (-1 no bound). Worn armour changes the view range with it.
    std::function<int(int value, int op, float amount, int lower, int upper)> modStat;

    // ---- Special abilities: events.
    /// Collects the holder's abilities of the trigger type whose trigger conditions pass and
    /// runs them on the effect targets; true when any acted.
    std::function<bool(int triggerType, Entity* actor, Entity* eventEntity, Prop* eventProp, Item* eventItem,
                       const Pos3D* eventPos, const std::string* extra, SpecialAbilities& holder,
                       Entity* effectEntity, Prop* effectProp, Item* effectItem, const Pos3D* effectPos)>
        triggerAbilities;
    /// Runs the effects of collected abilities (an attack's carried list) on the targets.
    std::function<bool(std::vector<std::unique_ptr<TriggeredAbility>>& list, int triggerType, Entity* entity,
                       Prop* prop, Item* item, const Pos3D* pos)>
        checkTriggers;
    /// Collects the holder's abilities of each trigger type in turn onto the list (an attack's
    /// carried melee or projectile list), marking them used.
    std::function<void(SpecialAbilities& holder, const std::vector<int>& triggerTypes, Entity* actor,
                       Entity* eventEntity, Prop* eventProp, Item* eventItem, const Pos3D* eventPos,
                       const std::string* extra, std::vector<std::unique_ptr<TriggeredAbility>>& list)>
        collectAbilities;

    /// The area of an ability acting around its holder (its range pair, area shape and
    /// area-visibility value); false when nothing is installed.
    std::function<bool(const SpecialAbilityData& ability, AbilityArea& out)> abilityArea;
    /// Whether a cell of the marked area is a target of the ability: for a unit's ability
    /// (sightTest) the cell must first pass the area-visibility test for the actor, then hold
    /// what the ability acts on.
    std::function<bool(const Pos3D& cell, const SpecialAbilityData& ability, Entity* actor, int visibility,
                       bool sightTest)>
        isAreaTarget;
    /// Drops repeated targets, then applies the ability to each target cell, the holder (a unit,
    /// a prop or an item) acting.
    std::function<void(const TriggeredAbility& ability, Entity* unit, Prop* prop, Item* item,
                       std::vector<Pos3D>& targets)>
        applyAreaAbility;

    /// The last MUTATE_DELAYED effect of the ability as plain values; false when it has none.
    std::function<bool(const SpecialAbilityData& ability, struct DelayedMutation& out)> delayedMutation;
    /// A 3-D particle of the template at each of the cells (an effect's particle).
    std::function<void(int particleTemplate, const std::vector<Pos3D>& cells)> spawnParticles3D;

    // ---- Mission generation.
    /// Fills the two grids of character codes (terrain, prop) of the current mode's map.
    std::function<bool(Matrix3D<int>& cellChars, Matrix3D<int>& propChars)> loadMapChars;
    /// Places the mode's starting forces into the factions the set-up made.
    std::function<void()> loadFactions;
    std::function<void(Handle<Entity>& out)> spawnAlienARRP;
    std::function<void(Handle<Entity>& out, int unitClass, Handle<Entity> leader)> spawnAlienArea51;
    std::function<void(Handle<Entity>& out, int unitClass)> spawnAlienExodus;
    std::function<void(const Pos2D& area)> spawnCivilianExodus;
    /// The name of the Cataclysm area record at that index of the area list; empty for none.
    std::function<std::string(int index)> cataclysmAreaName;

    // ---- Particles.
    /// Advances the object engine, then the battle engine, by one step.
    std::function<void()> updateParticleEngines;
    /// The battle engine has live particles.
    std::function<bool()> battleParticlesAlive;
    /// A live particle of the battle engine stands where the player sees.
    std::function<bool()> battleParticlesSeen;
    /// Starts an item's animation particle (a 3-D template index) at a map position, bound to it.
    std::function<bool(Handle<Item> item, int particleTemplate, const Pos3D& pos)> startItemParticle;
    std::function<bool(Handle<Item> item)> killItemParticle;
    std::function<bool(Handle<Prop> prop)> killPropParticle;
    /// Starts a particle of the object engine from the 3-D template at that index, in a map
    /// cell, bound to the prop, in the engine's default colour (a prop's animation).
    std::function<bool(int templateIndex, const Pos3D& cell, Handle<Prop> prop)> startPropParticle;
    /// A 2-D particle of the named template on the map view's engine at a map column.
    std::function<bool(const std::string& templateName, const Pos2D& column, const XColor& color)>
        spawnMapParticle2D;
    /// Starts a particle of the battle engine from the 3-D template at that index, at a map cell
    /// and sub-cell point: a projectile flying to the end cell and point with its data, or a
    /// particle staying where it starts when no end is given. False when none started (the data
    /// is dropped then).
    std::function<bool(int templateIndex, const Pos3D& cell, const Pos3D& sub, const Pos3D* endCell,
                       const Pos3D* endSub, std::unique_ptr<ParticleSpecialData> data)>
        spawnBattleParticle;
    /// A particle of the map view's 2-D engine from the template, in the middle of a map column.
    std::function<void(const Particle2D::ParticleData& particle, const Pos2D& column)> spawnMapParticle2DFrom;
    /// Ends the map view's live 2-D particles of a named group.
    std::function<void(const std::string& group)> killMapParticleGroup;
    /// Launches an explosion particle (a 3-D template index) from one map cell to another;
    /// on arrival the engine hands the payload to explosionParticleArrives. A fluff particle
    /// has no payload and starts and ends at the origin. False when none started.
    std::function<bool(int templateIndex, const Pos3D& from, const Pos3D& to,
                       std::shared_ptr<const ExplosionPayload> payload)>
        launchExplosionParticle;

    // ---- Sounds.
    /// Plays the sound at a map position in an internal sound group (internalSoundGroupType);
    /// false when nothing played.
    std::function<bool(const Pos3D& pos, const SoundData* sound, int group)> playPositionalSound;
    /// Plays the sound with distance falloff on a channel group (-1 any).
    std::function<bool(const Pos3D& pos, const SoundData* sound, int channelGroup)> playSoundAtPos;
    /// Plays the sound without position on a channel group (-1 any).
    std::function<void(const SoundData* sound, int channelGroup)> playSound;
    std::function<void()> ambientReset;
    std::function<void()> ambientUpdate;
    std::function<void()> ambientStopAll;
    std::function<void(Entity* listener)> ambientSetFocusEntity;
    std::function<void(Prop* prop)> ambientAddSound;
    std::function<void(Prop* prop)> ambientRemoveSound;
    /// A sound's id (its index in the sound compendium); saved forms name sounds by it.
    std::function<int(const SoundData& sound)> soundId;
    /// The sound with that id; null for an id that names none.
    std::function<const SoundData*(int id)> soundById;

    // ---- Messages.
    /// Interface message by template index on the message strip; empty texts are none.
    std::function<void(int index, const std::string& t1, const std::string& t2, const std::string& t3,
                       Entity* actor1, Entity* actor2, const Pos3D& pos)>
        showMsg;
    /// Interface message by template index, put on the message strip as it is: the template's
    /// knowledge rule is not asked.
    std::function<void(int index)> showMsgDirect;
    /// The same with its %1 filled by the text of the interface message varIndex (a message that
    /// names a cause); an index past the table fills in nothing.
    std::function<void(int index, int varIndex)> showMsgDirectWith;
    /// Combat message by template index into the combat log.
    std::function<void(int index, const std::string& t1, const std::string& t2, const std::string& t3,
                       Entity* actor1, Entity* actor2, const Pos3D& pos)>
        combatMsg;
    /// Clears the combat log and the short log and posts the battle's first combat message.
    std::function<void()> resetMessageLogs;
    /// The combat log, then the short log trimmed to its capacity; uninstalled, two empty logs.
    std::function<void(std::ostream& out)> serializeMessageLogs;
    std::function<bool(std::istream& in)> unserializeMessageLogs;
    /// Deletes the messages of both logs (the battle's end).
    std::function<void()> deleteMessageLogs;
    /// A combat message template's id and tag, and the reader of a saved reference to one
    /// (readCompendiumRef over the combat messages), as for abilities.
    std::function<int(const MessageTemplate&)> combatMessageId;
    std::function<std::string(const MessageTemplate&)> combatMessageTag;
    std::function<bool(std::istream& in, const MessageTemplate*& message)> readCombatMessageRef;
    /// The combat message template at that index; null when there is none (a completion
    /// message of an action over several turns).
    std::function<const MessageTemplate*(int index)> combatMessageByIndex;

    // ---- Windows that ability effects open.
    /// The scanner window around a map cell, marking what the effect's scan data detect for
    /// the actor, in its frame of console cells.
    std::function<void(const Pos3D& pos, const SpecialAbilityEffect& effect, Handle<Entity> actor,
                       const Rect& frame)>
        openScanner;
    /// The console cell of the map view's top left corner; (0, 0) when nothing is installed.
    std::function<Pos2D()> mapViewCorner;
    /// The profile window of a unit (a mind probe).
    std::function<void(Handle<Entity> unit)> openProfile;
    /// The medi-kit window: the user treats the patient with the medi-kit.
    std::function<void(Handle<Entity> user, Handle<Entity> patient, Handle<Item> mediKit)> openMedikit;

    // ---- The map view and the game.
    std::function<Faction*()> getFocusFaction;
    std::function<void(Faction* faction)> setFocusFaction;
    std::function<bool(const Entity& entity)> isEntityVisible;
    std::function<bool(const Pos3D& pos)> isPosVisible;
    std::function<void(int level)> setZView;
    std::function<void(int labelType, bool flag, const std::vector<Handle<Entity>>& units)> showMapLabels;
    std::function<void(int labelType)> hideMapLabels;
    /// Closes the map view: 1 victory, 0 defeat.
    std::function<void(int request)> closeWithRequest;
    std::function<bool()> isShowingBlast;
    std::function<void(const Pos3D& pos)> noteExplosion;
    std::function<void()> resetPathPreview;
    /// The map view's flicker noise at a map column, 0 to 1.
    std::function<float(const Pos2D& column)> flickerNoise;
    /// The name of the current font set, and a switch to the set of that name (false, changing
    /// nothing, when there is none).
    std::function<std::string()> fontSetName;
    std::function<bool(const std::string& name)> setFontSetByName;
    /// The map view has been opened in this run of the program (a later battle keeps the font set
    /// the player chose).
    std::function<bool()> mapViewOpenedBefore;
};

extern BattleHooks battleHooks;

/// Uninstalls every entry (tests, and the game's shut-down).
void resetBattleHooks();

// ---- What world and battle code call.

/// False, doing nothing, when the holder is null or nothing is installed.
bool triggerAbilities(int triggerType, Entity* actor, Entity* eventEntity, Prop* eventProp, Item* eventItem,
                      const Pos3D* eventPos, const std::string* extra, SpecialAbilities* holder,
                      Entity* effectEntity, Prop* effectProp, Item* effectItem, const Pos3D* effectPos);

/// The message calls take the template by its name in world/message_ids.h.
void SHOW_MSG(int index, const std::string& t1 = "", const std::string& t2 = "", const std::string& t3 = "",
              Entity* actor1 = nullptr, Entity* actor2 = nullptr, const Pos3D& pos = Pos3D());
/// An interface message straight onto the message strip, whoever sees what.
void showMsgDirect(int index);
void showMsgDirect(int index, int varIndex);
void COMBAT_MSG(int index, const std::string& t1 = "", const std::string& t2 = "", const std::string& t3 = "",
                Entity* actor1 = nullptr, Entity* actor2 = nullptr, const Pos3D& pos = Pos3D());

/// Appends the holder's abilities of the trigger types to the list; nothing without a holder.
void collectAbilities(const std::vector<int>& triggerTypes, Entity* actor, const std::string* extra,
                      SpecialAbilities* holder, std::vector<std::unique_ptr<TriggeredAbility>>& list);
/// Starts a battle particle (see BattleHooks::spawnBattleParticle). With no engine installed a
/// projectile arrives at once: the attack waiting for it goes on.
bool spawnBattleParticle(int templateIndex, const Pos3D& cell, const Pos3D& sub, const Pos3D* endCell,
                         const Pos3D* endSub, std::unique_ptr<ParticleSpecialData> data);
/// The battle engine has live particles.
bool battleParticlesAlive();

/// The positional sound in an internal sound group (internalSoundGroupType); false when nothing played.
bool playBattleSound(const Pos3D& pos, const SoundData* sound, int group);
/// A sound with distance falloff on a channel group (-1 any).
bool playBattleSoundAtPos(const Pos3D& pos, const SoundData* sound, int channelGroup);

/// The map view's focus faction; null when there is none (everything counts as seen).
Faction* getFocusFaction();
/// True when nothing is installed: with no map view everything is visible.
bool isEntityVisibleInView(const Entity& entity);
bool isPosVisibleInView(const Pos3D& pos);
float flickerNoise(const Pos2D& column);

/*
 * Lets lower layers raise battlefield events without knowing who handles them: each function
 * passes its arguments to an entry of the one global battleHooks, or supplies a fallback when that
 * entry is empty. The test comes before the call because an empty std::function throws. Most
 * fallbacks are false, null, zero or no action, but the visibility questions answer true and a
 * projectile's waiting attack is resumed.
 */
#include "world/battle_hooks.h"

#include "world/combat/particle_special_data.h"

BattleHooks battleHooks;

void resetBattleHooks() {
    // Assigning a fresh struct empties all entries at once, so one added later needs no line here.
    battleHooks = BattleHooks();
}

bool triggerAbilities(int triggerType, Entity* actor, Entity* eventEntity, Prop* eventProp, Item* eventItem,
                      const Pos3D* eventPos, const std::string* extra, SpecialAbilities* holder,
                      Entity* effectEntity, Prop* effectProp, Item* effectItem, const Pos3D* effectPos) {
    // The entry takes the holder by reference, so null has to be stopped before it is
    // dereferenced.
    if (!holder || !battleHooks.triggerAbilities) return false;
    return battleHooks.triggerAbilities(triggerType, actor, eventEntity, eventProp, eventItem, eventPos,
                                        extra, *holder, effectEntity, effectProp, effectItem, effectPos);
}

void SHOW_MSG(int index, const std::string& t1, const std::string& t2, const std::string& t3, Entity* actor1,
              Entity* actor2, const Pos3D& pos) {
    if (battleHooks.showMsg) battleHooks.showMsg(index, t1, t2, t3, actor1, actor2, pos);
}

void showMsgDirect(int index) {
    if (battleHooks.showMsgDirect) battleHooks.showMsgDirect(index);
}

void showMsgDirect(int index, int varIndex) {
    // A separate entry from the overload above: installing one does not enable the other.
    if (battleHooks.showMsgDirectWith) battleHooks.showMsgDirectWith(index, varIndex);
}

void COMBAT_MSG(int index, const std::string& t1, const std::string& t2, const std::string& t3,
                Entity* actor1, Entity* actor2, const Pos3D& pos) {
    if (battleHooks.combatMsg) battleHooks.combatMsg(index, t1, t2, t3, actor1, actor2, pos);
}

bool playBattleSound(const Pos3D& pos, const SoundData* sound, int group) {
    // False covers both an empty entry and a sound that did not play; callers cannot tell them
    // apart.
    return battleHooks.playPositionalSound && battleHooks.playPositionalSound(pos, sound, group);
}

bool playBattleSoundAtPos(const Pos3D& pos, const SoundData* sound, int channelGroup) {
    return battleHooks.playSoundAtPos && battleHooks.playSoundAtPos(pos, sound, channelGroup);
}

Faction* getFocusFaction() {
    return battleHooks.getFocusFaction ? battleHooks.getFocusFaction() : nullptr;
}

bool isEntityVisibleInView(const Entity& entity) {
    // Without a map view a frozen unit therefore waits its full delay in SEntityPanic::update().
    return !battleHooks.isEntityVisible || battleHooks.isEntityVisible(entity);
}

bool isPosVisibleInView(const Pos3D& pos) {
    return !battleHooks.isPosVisible || battleHooks.isPosVisible(pos);
}

float flickerNoise(const Pos2D& column) {
    return battleHooks.flickerNoise ? battleHooks.flickerNoise(column) : 0.0f;
}

void collectAbilities(const std::vector<int>& triggerTypes, Entity* actor, const std::string* extra,
                      SpecialAbilities* holder, std::vector<std::unique_ptr<TriggeredAbility>>& list) {
    // The four nulls are the event's entity, prop, item and position: abilities collected this way
    // have no event subject. With an empty entry the list stays as it was.
    if (holder && battleHooks.collectAbilities)
        battleHooks.collectAbilities(*holder, triggerTypes, actor, nullptr, nullptr, nullptr, nullptr, extra,
                                     list);
}

bool spawnBattleParticle(int templateIndex, const Pos3D& cell, const Pos3D& sub, const Pos3D* endCell,
                         const Pos3D* endSub, std::unique_ptr<ParticleSpecialData> data) {
    if (battleHooks.spawnBattleParticle)
        return battleHooks.spawnBattleParticle(templateIndex, cell, sub, endCell, endSub, std::move(data));
    // Happens before this function returns, so the caller must have its own state ready before the
    // call. Without data there is nothing waiting to resume.
    if (data) data->resume.resume(kProjectileArrivedStep);
    return false;
}

bool battleParticlesAlive() {
    return battleHooks.battleParticlesAlive && battleHooks.battleParticlesAlive();
}

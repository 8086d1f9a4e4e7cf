/*
 * Fills propCompendium from the 47-column prop dataset, one record at a time, then joins the
 * finished props to other data. loadProps builds a record outside the compendium, passes it
 * through the column-group readers and appends it. A rubble prop asked for by a prefixed name is
 * looked up or derived after that append, because the lookup and the new index both depend on what
 * the compendium then holds. Props refer to their rubble by index, so entries must keep their
 * positions. processProps belongs after loading, since it checks map keys across the props and
 * hands props to the ability effects waiting for them.
 */
#include "data/prop_data.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/pending_lookup.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

// Indexed by objectAnimationType, so the order must follow the enum.
const char* const objectAnimationTypeNames[OBJECT_ANIMATION_TYPE_COUNT] = {"-", "GROUND", "ARMED"};

Compendium<PropData> propCompendium;

namespace {

// Gives checkDuplicateTag the text to compare.
const std::string& propTag(const PropData& p) {
    return p.tag;
}

/// Columns 2-12: the map keys, the glyphs, the colour, the animation and the material.
void readPropLook(const DatasetFile& file, PropData& p) {
    const std::string& tag = p.tag;
    p.mapKey = decodeMapKey(file.field(2));
    p.openMapKey = decodeMapKey(file.field(3));
    p.ascii = decodeAsciiType(file.field(4));
    p.sideAscii = decodeAsciiType(file.field(5));
    p.openAscii = decodeAsciiType(file.field(6));
    p.openSideAscii = decodeAsciiType(file.field(7));
    p.color = file.colorField(8);
    p.animationType = file.readEnum(objectAnimationTypeNames, OBJECT_ANIMATION_TYPE_COUNT,
                                    "objectAnimationType", tag, file.field(9));
    // ARMED is a name in the table but not one a prop may use, so it is refused here, after the
    // table lookup has accepted it.
    if (p.animationType == OBJECT_ANIMATION_ARMED)
        file.fail(tag + " specifies inapplicable animation type: " + file.field(9));
    // Without an animation, column 10 is not looked at and animationParticle keeps its -1. With
    // one, an unknown particle must end the reading at once, because the type check after it uses
    // the index.
    if (p.animationType != OBJECT_ANIMATION_NONE) {
        const std::string& f = file.field(10);
        p.animationParticle = findParticle3D(f);
        if (p.animationParticle < 0) file.fail(tag + " specifies unknown animation particle (" + f + ")");
        if (particle3DType(p.animationParticle) != PARTICLE_OBJ)
            file.fail(tag + " specifies non-object particle (" + f + ") for animation");
    }
    p.material = readMaterial(file, tag, file.field(12));
    p.invisible = readFlag(file.field(11));
}

/// Columns 13-22: what the prop weighs, blocks of sight and holds up, and how it breaks.
void readPropStructure(const DatasetFile& file, PropData& p) {
    const std::string& tag = p.tag;
    p.viewAttenuation = file.intOrNone(13);
    p.weight = file.intOrNone(14);
    p.spareValue = file.intOrNone(15);
    p.height = file.intOrNone(16);
    p.profile = file.readEnum(objectProfileTypeNames, OBJECT_PROFILE_TYPE_COUNT, "objectProfileType", tag,
                              file.field(17));
    p.verticalSupport = file.intField(18);
    p.sideSupport = file.intField(19);
    p.stability = file.intOrNone(20);
    // A dash reads as 0 here and in the next column, so a prop that cannot be destroyed or smashed
    // needs an explicit -1.
    p.integrity = file.intOrNone(21);
    p.smashThreshold = file.intOrNone(22);
}

/// Columns 24-35: falls, blasts, what it blocks and how it is passed (a door's costs).
void readPropPassage(const DatasetFile& file, PropData& p) {
    p.noFallDamage = readFlag(file.field(24));
    p.announceDestruction = readFlag(file.field(25));
    p.blastAttenuation = file.intOrNone(26);
    p.fallCushion = file.intOrNone(27);
    p.transparent = readFlag(file.field(28));
    p.blocksProjectiles = readFlag(file.field(29));
    p.blocksExplosions = readFlag(file.field(30));
    p.blocksSmoke = readFlag(file.field(31));
    p.passable = readFlag(file.field(32));
    p.moveCost = file.intOrNone(33);
    // Must be set before readPropSounds runs, which takes 0 to mean that the prop is no door and
    // reports any door sounds it has.
    p.doorOpenCost = file.intOrNone(34);
    p.autoClose = readFlag(file.field(35));
}

/// Columns 40-46: silence and the sounds.
void readPropSounds(const DatasetFile& file, PropData& p) {
    const std::string& tag = p.tag;
    // Read before the footstep column, whose reader reports a silent prop that still names a
    // footstep.
    p.silent = readFlag(file.field(40));
    // Each sound's own check right after its lookup, so a later column's fatal entry
    // comes after the earlier column's error, as the columns are read.
    p.footstep = readFootstep(file, tag, file.field(41), p.silent);
    p.ambientSound = readSound(file, file.field(42), tag, "ambient sound");
    // Counted from the sound's declared files, so the check does not depend on whether
    // the samples were loaded.
    if (p.ambientSound && soundFileCount(*p.ambientSound) > 1)
        file.error(tag + " specifies ambient sound that may be random (not allowed)");
    p.destructionSound = readSound(file, file.field(43), tag, "destruction sound");
    p.landSound = readSound(file, file.field(44), tag, "land sound");
    p.doorOpenSound = readSound(file, file.field(45), tag, "door open sound");
    if (p.doorOpenSound && p.doorOpenCost == 0)
        file.error(tag + " specifies door open sound for a non-door prop");
    p.doorCloseSound = readSound(file, file.field(46), tag, "door close sound");
    if (p.doorCloseSound && p.doorOpenCost == 0)
        file.error(tag + " specifies door close sound for a non-door prop");
}

}  // namespace

// Fields not set here keep their defaults, so the result has no traits, abilities, sounds or
// light. The id must be the index at which the caller then appends the prop.
std::unique_ptr<PropData> PropData::derive(int id, const std::string& name, const PropData& base) {
    auto p = std::make_unique<PropData>();
    p->id = id;
    p->tag = name;
    p->name = name;
    p->mapKey = p->openMapKey = 0;
    p->ascii = p->sideAscii = p->openAscii = p->openSideAscii = ';';
    p->color = base.color;
    p->animationType = OBJECT_ANIMATION_NONE;
    p->animationParticle = -1;
    p->invisible = false;
    p->material = base.material;
    // Integer division: a base attenuation of 10 gives 2, and 0 to 3 give 0.
    p->viewAttenuation = base.viewAttenuation / 4;
    p->weight = base.weight;
    p->spareValue = 0;
    // The added 1 keeps debris from having no height: a base of 27 ninths gives 7, and a base of 0
    // to 3 gives 1.
    p->height = base.height / 4 + 1;
    p->profile = base.profile;
    p->verticalSupport = p->sideSupport = p->stability = 0;
    p->integrity = base.integrity;
    p->smashThreshold = base.smashThreshold;
    // Ends the chain: derived rubble leaves nothing further behind, which the self-reference check
    // in loadProps relies on.
    p->rubble = -1;
    p->noFallDamage = true;
    p->announceDestruction = false;
    p->silent = false;
    p->transparent = true;
    p->blocksProjectiles = p->blocksExplosions = p->blocksSmoke = false;
    p->blastAttenuation = p->fallCushion = 0;
    // readRubbleProp insists on this, so a later record may name the derived prop as its own
    // rubble.
    p->passable = true;
    p->moveCost = 4;
    p->doorOpenCost = 0;
    p->autoClose = false;
    return p;
}

bool DataLoaders::loadProps(const std::string& path) {
    DatasetFile file(path, "Props");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(47);
            auto owned = std::make_unique<PropData>();
            PropData& p = *owned;
            // The size before the append is the index this prop will get, so id and position
            // agree.
            p.id = static_cast<int>(propCompendium.size());
            readTagAndName(file, p);
            const std::string& tag = p.tag;

            readPropLook(file, p);
            readPropStructure(file, p);

            const std::string& rubbleField = file.field(23);
            std::string rubbleName;
            // For a prop tagged Door, "+Broken" makes the name "Broken Door" and "=Debris" makes
            // "Debris"; both wait until the prop is in the compendium. A leading dash leaves
            // rubble at -1, and anything else must name a prop already loaded. The empty test
            // keeps the first character from being read where there is none.
            const char rubbleKind = rubbleField.empty() ? '\0' : rubbleField[0];
            if (rubbleKind == '+') {
                rubbleName = rubbleField.substr(1) + " " + tag;
            } else if (rubbleKind == '=') {
                rubbleName = rubbleField.substr(1);
            } else if (rubbleKind != '-') {
                p.rubble = readRubbleProp(file, tag, rubbleField);
            }

            readPropPassage(file, p);
            // Takes columns 36 and 37, intensity and radius.
            p.light = readLight(file, 36);
            parseTraitList(path, file.lineNumber(), file.field(38), tag, p.traits, 38);
            readSpecialAbilities(file, tag, file.field(39), SA_HOLDER_PROP, "props", p.specialAbilities);
            readPropSounds(file, p);

            propCompendium.push_back(std::move(owned));
            checkDuplicateTag(file, propCompendium, propTag);
            logVerbose("..." + propCompendium.back()->tag);

            if (rubbleKind == '+' || rubbleKind == '=') {
                // Refers to the prop object and not to its slot, so it stays valid when the append
                // below makes the compendium grow.
                PropData& self = *propCompendium.back();
                int found = getCompendiumIndex(propCompendium, rubbleName);
                // An existing name is reused as it stands: if two props ask for "=Debris", the
                // first derives it from its own values and the second shares that prop, even when
                // its own material differs.
                if (found >= 0) {
                    self.rubble = found;
                } else {
                    propCompendium.push_back(
                        PropData::derive(static_cast<int>(propCompendium.size()), rubbleName, self));
                    // The derived prop is now the last entry, directly after its base: prop 7 gets
                    // rubble 8.
                    self.rubble = static_cast<int>(propCompendium.size()) - 1;
                }
                // A prop's rubble is a prop that existed when it was read, or one derived for it
                // that has no rubble, so no chain of earlier props reaches the new one: it turns
                // back into itself only by naming itself.
                if (self.rubble == self.id)
                    file.fail(self.tag + " specifies a rubble that turns back into itself: " + rubbleField);
                logVerbose("..." + propCompendium.back()->tag);
            }
        }
    });
}

namespace {
// Declared ahead of its definition so that processProps can pass it to runStep.
void resolveProps();
}

void DataLoaders::processProps() {
    DatasetFile::runStep(resolveProps);
}

namespace {

void resolveProps() {
    const std::string place = "GM::processProps()";
    // Compares the props with one another, so it needs the whole compendium.
    checkMapKeysUnique(propCompendium, place);
    logInfo("Finding special ability effect props...");
    resolvePendingEffects(propCompendium, "prop", pendingEffectPropNames, pendingEffectPropAbilities,
                          pendingEffectPropEffects, place,
                          [](size_t index, const SpecialAbilityData*, SpecialAbilityEffect* effect) {
                              if (datasetLinks.setEffectProp && effect)
                                  datasetLinks.setEffectProp(*effect, propCompendium[index].get());
                          });
}

}  // namespace

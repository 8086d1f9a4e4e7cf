#include "game/labels.h"

#include <algorithm>

#include "data/item_data.h"
#include "data/name_tables.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/map_view.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

constexpr int kLabelLayerMin = 10, kLabelLayerMax = 15;
constexpr int kRaiseEveryMs = 1000;
constexpr int kTimedLabelMs = 3000;
constexpr int kOffMapScore = 1000000;
/// A label's cost of lying over another (a narrow cell), of covering an object it labels the
/// kind of, and of each row it stands away from its object.
constexpr int kClashScore = 1000;
constexpr int kCoverScore = 10;
constexpr int kRowAwayScore = 2;
/// How many rows above or below its object a label may go.
constexpr int kLabelRowsAway = 8;

/// A place a label may take: its console cell from the object, its side, rows away.
struct Placing {
    Pos2D delta;
    int side;
    int away;
};

/// The narrow cells a label covers and those of its text, first to one past the end.
struct Run {
    int first, end, textFirst, textEnd;
};

Run runOf(int x, int width, bool left, int textLength) {
    const int first = 2 * x;
    return left ? Run{first, first + width, first, first + textLength}
                : Run{first, first + width, first + 2, first + width};
}

/// Where a label placed at a console cell really lies: a left label is made an even width, so
/// that its two blanks end on the map cell beside its object. Its odd text gains a blank and the
/// label a cell; an even one moves a map cell right. The placing scores every candidate by this
/// and the label is built by it, so the two cannot disagree.
struct LabelCells {
    int x, width;
    bool padText;
};

LabelCells labelCells(int x, int side, int length) {
    if (side == 0) return {x, length + 2, false};
    return length % 2 != 0 ? LabelCells{x, length + 3, true} : LabelCells{x + 1, length + 2, false};
}

int overlap(int aFirst, int aEnd, int bFirst, int bEnd) {
    return std::max(0, std::min(aEnd, bEnd) - std::max(aFirst, bFirst));
}

const char* const kSoldierStateNames[5] = {"Unc", "Critical", "Serious", "Injured", "Good"};
const char* const kAmmoLevelNames[4] = {"None", "Low", "Med", "High"};
const char* const kLabelKindNames[5] = {"HOSTILES", "FRIENDLIES", "SOLDIERS", "ARMAMENT", "ITEMS"};

Faction* labelFaction() {
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

/// What a label of the kind would cover in one map cell.
int coveredAt(int kind, const Faction* current, const Cell& cell, const Pos3D& p) {
    const Entity* unit = cell.getEntity().get();
    switch (kind) {
        case LABEL_HOSTILES:
        case LABEL_FRIENDLIES: {
            if (!unit || !current) return 0;
            const bool hostile = current->isHostileTo(unit->getFaction());
            const bool seen = current->isSpottedNew(unit->getHandle());
            return seen && hostile == (kind == LABEL_HOSTILES) ? 1 : 0;
        }
        case LABEL_SOLDIERS:
        case LABEL_ARMAMENT:
            return unit && current && unit->getFaction().get() == current ? 1 : 0;
        case LABEL_ITEMS:
            return current && current->wasSeenAtPos(p) ? static_cast<int>(cell.getItems().size()) : 0;
        default:
            logFatal("unknown mapLabelType: " + std::to_string(kind), "CLabel()");
            return 0;
    }
}

/// Where a label may go: beside its object on a row the object covers (right, then left), and
/// then, row by row away from it (below before above), on a free row with its text starting
/// under the object (right) or ending there (left). A crowd of units a cell or two apart
/// leaves no room beside them, and the rows around them keep every name whole.
std::vector<Placing> candidatePlaces(int size, int length) {
    std::vector<Placing> places;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < size; ++k)
            places.push_back({Pos2D(side == 0 ? size : -2 - length / 2, k), side, 0});
    for (int away = 1; away <= kLabelRowsAway; ++away)
        for (const int row : {size - 1 + away, -away})
            for (int side = 0; side < 2; ++side)
                places.push_back({Pos2D(side == 0 ? -1 : -length / 2, row), side, away});
    return places;
}

}  // namespace

CLabel::CLabel(XConsole* map, int kind, const Pos3D& position, const std::string& text, Handle<Entity> unit,
               Handle<Item> item)
    : Console(map, 1, 1, 0, 0, 0, false, randomGen.randInt(kLabelLayerMin, kLabelLayerMax)),
      kind_(kind),
      position_(position),
      text_(text),
      nextRaise_(gameTime + kRaiseEveryMs) {
    const Entity* downed = unit.get();
    const int size = placeAtObject(downed);
    const int length = static_cast<int>(text_.size());
    resize(length + 2, 1);
    const Pos2D best = bestPlace(map, size, length);
    const LabelCells cells = labelCells(best.x, side_, length);
    if (cells.padText) text_ += ' ';
    if (cells.width != getWidth()) resize(cells.width, 1);
    fillBackColor(back_);
    setPos(Pos2D(cells.x, best.y));
    print(side_ == 0 ? 2 : 0, 0, text_);
    if (chooseAnimation(downed, item)) spawnNamedParticle(animation_);
}

int CLabel::placeAtObject(const Entity* downed) {
    int size = 1;
    if (downed) {
        // An unconscious soldier lies where his body is.
        if (!downed->getBodyItems().empty())
            if (const Item* body = downed->getBodyItems().front().get()) position_ = body->getPos();
    } else if (kind_ <= LABEL_SOLDIERS && cellMap.inBounds(position_)) {
        if (const Cell* cell = cellMap.at(position_.x, position_.y, position_.z).get())
            if (const Entity* there = cell->getEntity().get()) size = std::max(1, there->getRaceSize());
    }
    return size;
}

Pos2D CLabel::bestPlace(const XConsole* map, int size, int length) {
    const CMap* view = mapView;
    const Pos2D offset = view ? view->viewOffset : Pos2D(0, 0);
    const int mapWidth = map ? map->getWidth() : 0;
    const int mapHeight = map ? map->getHeight() : 0;
    const Faction* current = labelFaction();
    const std::vector<CLabel*> none;
    const std::vector<CLabel*>& others = view ? view->labels : none;

    const std::vector<Placing> places = candidatePlaces(size, length);
    int bestScore = -1;
    Pos2D best;
    for (const Placing& place : places) {
        // The places come nearest first: none further away can beat a score this low.
        if (bestScore >= 0 && kRowAwayScore * place.away >= bestScore) break;
        const Pos2D at(position_.x + offset.x + place.delta.x, position_.y + offset.y + place.delta.y);
        int score = 0;
        // A label's width counts narrow cells, two to a map cell, and a left label is shifted
        // once placed: every test here measures the narrow cells it will really take, its
        // blanks among them, as they will lie.
        const LabelCells cells = labelCells(at.x, place.side, length);
        const Run mine = runOf(cells.x, cells.width, place.side == 1, length);
        // Off its object's row, the label's two blank cells face nothing: only its text has to
        // lie on the map, or a unit on the map's first or last column would have no row away at
        // all (the blanks past the map's side in every one) and its own row whatever lies there.
        const bool offMap = place.away == 0 ? mine.first < 0 || mine.end > 2 * mapWidth
                                            : mine.textFirst < 0 || mine.textEnd > 2 * mapWidth || at.y < 0 ||
                                                  at.y >= mapHeight;
        // The map cells under it: an odd label's last narrow cell hides half of one.
        const int mapFirst = mine.first / 2 - offset.x, mapEnd = (mine.end + 1) / 2 - offset.x;
        const int mapY = position_.y + place.delta.y;
        if (offMap) {
            score = kOffMapScore;
        } else {
            // Labels may not lie over each other, nor one's text run into another's.
            for (const CLabel* l : others) {
                if (bestScore >= 0 && score >= bestScore) break;
                if (l == this || l->getPos().y != at.y) continue;
                const Run theirs = runOf(l->getPos().x, l->getWidth(), l->getSide() == 1,
                                         static_cast<int>(l->getText().size()));
                score += kClashScore *
                         (overlap(mine.first, mine.end, theirs.first, theirs.end) +
                          overlap(mine.textFirst - 1, mine.textEnd + 1, theirs.textFirst, theirs.textEnd));
            }
            // (A place already beaten needs no further counting.)
            for (int x = std::max(0, mapFirst);
                 x < cellMap.getSizeX() && x < mapEnd && (bestScore < 0 || score < bestScore); ++x)
                for (int y = std::max(0, mapY); y < cellMap.getSizeY() && y < mapY + 1; ++y)
                    for (int z = 0; z < cellMap.getSizeZ(); ++z)
                        if (const Cell* cell = cellMap.at(x, y, z).get())
                            score += kCoverScore * coveredAt(kind_, current, *cell, Pos3D(x, y, z));
            score += kRowAwayScore * place.away + (place.away > 0 ? place.side : 0);
        }
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            best = at;
            side_ = place.side;
        }
    }
    return best;
}

bool CLabel::chooseAnimation(const Entity* downed, const Handle<Item>& item) {
    const std::string sideName = side_ == 1 ? "L" : "R";
    switch (kind_) {
        case LABEL_HOSTILES:
        case LABEL_FRIENDLIES:
        case LABEL_ITEMS:
            animation_ = std::string("A_Label_") + kLabelKindNames[kind_] + "_" + sideName;
            break;
        case LABEL_SOLDIERS: {
            std::string state = "Unc";
            if (!downed && cellMap.inBounds(position_))
                if (const Cell* cell = cellMap.at(position_.x, position_.y, position_.z).get())
                    if (const Entity* there = cell->getEntity().get())
                        state = kSoldierStateNames[std::clamp(there->getHealthStatus(), 0, 4)];
            animation_ = "A_Label_SOLDIERS_" + sideName + "_" + state;
            break;
        }
        case LABEL_ARMAMENT: {
            const Item* weapon = item.get();
            const char* level = "High";
            if (weapon && weapon->getItemType() == ITEM_WE)
                level = kAmmoLevelNames[std::clamp(weapon->getAmmoLevel(), 0, 3)];
            animation_ = "A_Label_ARMAMENT_" + sideName + "_" + level;
            break;
        }
        default:
            logFatal("unknown mapLabelType: " + std::to_string(kind_), "CLabel()");
            return false;
    }
    return true;
}

void CLabel::update() {
    if (hidden_) return;
    if (gameTime >= nextRaise_) {
        nextRaise_ = gameTime + kRaiseEveryMs;
        // Labels lying over each other take turns on top.
        if (XRoot* root = engine.getRootConsole())
            root->raiseConsole(this, randomGen.randInt(kLabelLayerMin, kLabelLayerMax));
    }
    particles().update();
    updateChildren();
}

// ---- The map view's labels.

void CMap::showMapLabels(int kind, bool timed, const std::vector<Handle<Entity>>& units) {
    if (kind < 0 || kind >= kMapLabelKinds) {
        logFatal("unknown mapLabelType: " + std::to_string(kind), "CMap::showMapLabels()");
        return;
    }
    if (labelShown[kind]) {
        // A kind already up is not labelled again; its key pressed over the battle's timed labels
        // holds them until its release.
        if (!timed) labelsExpireAt[kind] = 0;
        return;
    }
    Faction* current = labelFaction();
    int highest = -1;
    const auto add = [&](CLabel* label, int top) {
        labels.push_back(label);
        highest = std::max(highest, top);
    };
    const auto unitLabel = [&](int k, const Entity& e, Handle<Entity> downed) {
        add(new CLabel(this, k, e.getOrigin(), e.getName(), downed, Handle<Item>()), e.getTopLevel());
    };
    switch (kind) {
        case LABEL_HOSTILES:
        case LABEL_FRIENDLIES:
            if (kind == LABEL_HOSTILES && !units.empty()) {
                for (Handle<Entity> h : units)
                    if (const Entity* e = h.get()) unitLabel(kind, *e, Handle<Entity>());
            } else if (current) {
                const std::vector<Handle<Entity>>& spotted = current->getSpotted();
                const std::vector<int32_t>& ages = current->getSpottedCounters();
                for (size_t i = 0; i < spotted.size() && i < ages.size(); ++i) {
                    const Entity* e = spotted[i].get();
                    if (!e || ages[i] != 0) continue;
                    const bool hostile = current->isHostileTo(e->getFaction());
                    if (kind == LABEL_HOSTILES ? hostile : !hostile && e->getFaction().get() != current)
                        unitLabel(kind, *e, Handle<Entity>());
                }
            }
            if (highest == -1)
                showMsgDirect(kind == LABEL_HOSTILES ? kMsgLabelNoHostiles : kMsgLabelNoNeutrals);
            break;
        case LABEL_SOLDIERS:
            if (current)
                for (Handle<Entity> h : current->getMembers()) {
                    const Entity* e = h.get();
                    if (!e) continue;
                    // An unconscious soldier without a body item has nowhere to be labelled.
                    if (e->isUnconscious() && (e->getBodyItems().empty() || !e->getBodyItems().front().get()))
                        continue;
                    unitLabel(kind, *e, e->isUnconscious() ? h : Handle<Entity>());
                }
            break;
        case LABEL_ARMAMENT:
            if (current)
                for (Handle<Entity> h : current->getMembers()) {
                    const Entity* e = h.get();
                    if (!e || e->isUnconscious()) continue;
                    for (int hand = 1; hand <= 2; ++hand)
                        if (const Item* it = e->getHeldItem(hand).get())
                            add(new CLabel(this, kind, e->getOrigin(), it->getName(), Handle<Entity>(),
                                           it->getHandle()),
                                e->getTopLevel());
                }
            break;
        case LABEL_ITEMS:
            if (current)
                for (int x = 0; x < cellMap.getSizeX(); ++x)
                    for (int y = 0; y < cellMap.getSizeY(); ++y)
                        for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                            const Cell* cell = cellMap.at(x, y, z).get();
                            if (!cell || cell->getItems().empty() || !current->wasSeenAt(x, y, z)) continue;
                            for (Handle<Item> h : cell->getItems()) {
                                const Item* it = h.get();
                                if (!it || it->getItemType() == ITEM_BO) continue;
                                add(new CLabel(this, kind, it->getPos(), it->getName(), Handle<Entity>(),
                                               Handle<Item>()),
                                    it->getPos().z);
                            }
                        }
            if (highest == -1) showMsgDirect(kMsgLabelNoItems);
            break;
        default:
            break;
    }
    if (highest == -1) return;
    setZView(highest);
    labelShown[kind] = true;
    labelsExpireAt[kind] = timed ? gameTime + kTimedLabelMs : 0;
}

void CMap::hideMapLabels(int kind) {
    if (labels.empty()) return;
    if (kind == LABEL_ALL) {
        for (CLabel* l : labels) removeChild(l);
        labels.clear();
        std::fill(std::begin(labelShown), std::end(labelShown), false);
        std::fill(std::begin(labelsExpireAt), std::end(labelsExpireAt), 0);
    } else if (kind >= 0 && kind < kMapLabelKinds && labelShown[kind]) {
        // Each kind keeps its own end: the other kinds' labels stay as they were.
        for (size_t i = labels.size(); i-- > 0;)
            if (labels[i]->getKind() == kind) {
                removeChild(labels[i]);
                labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(i));
            }
        labelShown[kind] = false;
        labelsExpireAt[kind] = 0;
    }
}

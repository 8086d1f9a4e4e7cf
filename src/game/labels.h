#pragma once
// Map labels: small text consoles the map view lays beside units and items, each on the free
// side of its object with the fewest overlaps, with an animation named after its kind and side.

#include <cstdint>
#include <string>

#include "interface/console.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class Item;

/// 0 hostiles, 1 friendlies and neutrals, 2 soldiers, 3 armament, 4 items; 5 all (removal only).
enum mapLabelType {
    LABEL_HOSTILES = 0,
    LABEL_FRIENDLIES,
    LABEL_SOLDIERS,
    LABEL_ARMAMENT,
    LABEL_ITEMS,
    LABEL_ALL,
    kMapLabelKinds = LABEL_ALL
};

class CLabel : public Console {
public:
    /// A child of the map console at the best free place beside position. unit: an unconscious
    /// soldier, labelled at his body; item: the weapon of an armament label.
    CLabel(XConsole* map, int kind, const Pos3D& position, const std::string& text, Handle<Entity> unit,
           Handle<Item> item);
    void update() override;
    void show() override {}
    void close() override {}

    int getKind() const { return kind_; }
    const Pos3D& getPosition() const { return position_; }
    const std::string& getText() const { return text_; }
    /// 0 right of the object, 1 left of it.
    int getSide() const { return side_; }
    const std::string& getAnimation() const { return animation_; }

private:
    /// The size in cells of the labelled unit (1 for anything else); an unconscious soldier's
    /// label moves to his body.
    int placeAtObject(const Entity* downed);
    /// The candidate place that covers least of what the label's kind marks and lies nearest
    /// its object, as a console cell before a left label's shift; sets side_.
    Pos2D bestPlace(const XConsole* map, int size, int length);
    /// The animation of the label's kind, side and the unit's health or the weapon's ammunition;
    /// false, after its FATAL, for an unknown kind.
    bool chooseAnimation(const Entity* downed, const Handle<Item>& item);

    int kind_;
    Pos3D position_;
    std::string text_;
    int32_t nextRaise_;
    int side_ = 0;
    std::string animation_;
};

#pragma once
// A prop: furniture, doors, walls of objects, vegetation, machines standing in a cell.

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "toolkit/handles.h"

struct PropData;
class SpecialAbilities;

class Prop {
public:
    explicit Prop(const PropData* data);
    explicit Prop(std::istream& in);
    ~Prop();
    void serialize(std::ostream& out) const;

    Handle<Prop> getHandle() const { return handle; }
    void setHandle(Handle<Prop> h) { handle = h; }
    const PropData* getData() const { return data; }
    /// The type's display name.
    std::string getName() const;
    int getTraitDegreeByTag(const std::string& tag) const;
    SpecialAbilities* getSpecialAbilities() const { return abilities.get(); }
    void setSpecialAbilities(std::unique_ptr<SpecialAbilities> list);

private:
    Handle<Prop> handle;
    const PropData* data = nullptr;
    std::unique_ptr<SpecialAbilities> abilities;
};

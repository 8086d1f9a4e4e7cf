#pragma once
// The computer's control of one unit.

#include <istream>
#include <ostream>

class EntityAI {
public:
    EntityAI() = default;
    explicit EntityAI(std::istream& in);
    void serialize(std::ostream& out) const;
};

#pragma once
// One terrain cell of the battle's map.

#include <istream>
#include <ostream>

struct CellData;

class Cell {
public:
    explicit Cell(const CellData* data);
    explicit Cell(std::istream& in);
    void serialize(std::ostream& out) const;

    const CellData* getData() const { return data; }

private:
    const CellData* data = nullptr;
};

// The round's fire and smoke: burning cells and props burn down and set their neighbourhood
// alight, fires that go out leave smoke and may burn their object out, smoke thins and drifts.
// Every step writes only into the environment pass's pending grids, so the order in which
// cells are visited changes nothing but the random draws.

#include "data/cell_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

/// The cause of a destruction by fire burning out.
constexpr int kBurntOut = 5;

Cell* fireCellIn(const Pos3D& p) {
    return cellMap.inBounds(p) ? cellMap.at(p).get() : nullptr;
}

Prop* propIn(const Cell* cell) {
    return cell ? cell->getProp().get() : nullptr;
}

/// The nine columns around p on its level (p's own included), row by row, inside the map.
template <typename F>
void forColumns(const Pos3D& p, F&& visit) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Cell* cell = fireCellIn(Pos3D(p.x + dx, p.y + dy, p.z))) visit(*cell);
}

/// The smoke a fire of the material leaves when it goes out; 0 without fuel (no draw then).
int burntOutSmoke(const MaterialData& material) {
    if (material.burnFuel == 0) return 0;
    return randomGen.randInt(1.0f, static_cast<float>((material.burnFuel + 1) * 3));
}

/// Whether an object of the material that stopped burning is burnt out: a threshold below 81
/// always, 180 and above never.
bool burnsOut(const MaterialData& material) {
    return material.ignitionThreshold >= 0 && !randomGen.percent(material.ignitionThreshold - 80);
}

}  // namespace

void Cell::addFireSpread(Matrix3D<int32_t>& cellFire, int heat) {
    if (fireLevel != 0 || smokeLevel != 0) return;
    int32_t& pending = cellFire.at(pos);
    if (pending != 0) return;
    const MaterialData* material = getMaterial();
    if (material && material->rollIgnition(heat)) pending += material->burnFuel;
}

void Prop::addFireSpread(Matrix3D<int32_t>& propFire, int heat) {
    const Cell* cell = cellHere();
    if (fireLevel != 0 || !cell || cell->getSmokeLevel() != 0 || !data) return;
    int32_t& pending = propFire.at(pos);
    if (pending != 0) return;
    if (data->material && data->material->rollIgnition(heat)) pending += data->material->burnFuel;
}

void Cell::spreadFire(Matrix3D<int32_t>& cellFire, Matrix3D<int32_t>& propFire) {
    if (fireLevel == 0 || !cellMap.inBounds(pos)) return;
    cellFire.at(pos) -= 1;
    forColumns(pos, [&](Cell& cell) {
        cell.addFireSpread(cellFire, 5);
        if (Prop* p = propIn(&cell)) p->addFireSpread(propFire, 3);
    });
    if (Cell* above = fireCellIn(Pos3D(pos, 0, 0, 1))) {
        above->addFireSpread(cellFire, 5);
        // A floor that stops explosions also shields what stands on it.
        if (!above->floorBlocksExplosions())
            if (Prop* p = propIn(above)) p->addFireSpread(propFire, 3);
    }
    addFireSpread(cellFire, 5);
    if (Prop* p = propIn(this)) p->addFireSpread(propFire, 6);
}

void Prop::spreadFire(Matrix3D<int32_t>& cellFire, Matrix3D<int32_t>& propFire) {
    if (fireLevel == 0 || !cellMap.inBounds(pos)) return;
    propFire.at(pos) -= 1;
    forColumns(pos, [&](Cell& cell) {
        cell.addFireSpread(cellFire, 3);
        if (Prop* p = propIn(&cell)) p->addFireSpread(propFire, 4);
    });
    if (Cell* above = fireCellIn(Pos3D(pos, 0, 0, 1))) {
        if (above->floorBlocksExplosions()) {
            above->addFireSpread(cellFire, 5);
        } else {
            above->addFireSpread(cellFire, 3);
            if (Prop* p = propIn(above)) p->addFireSpread(propFire, 4);
        }
    }
    if (Cell* own = cellHere()) own->addFireSpread(cellFire, 3);
    addFireSpread(propFire, 4);
}

void Cell::applyFireChange(int delta) {
    const bool burned = fireLevel != 0;
    modFireLevel(delta);
    // Only the change that put the fire out: a fire already out (a collapse into open air
    // earlier in the pass) has left its smoke and burnt its cell out once.
    if (!burned || fireLevel != 0) return;
    const MaterialData* material = getMaterial();
    if (!material) return;
    if (const int smoke = burntOutSmoke(*material)) modSmokeLevel(smoke);
    if (burnsOut(*material)) takeDamage(0, DAMAGE_NA, true, false, kBurntOut);
}

void Prop::applyFireChange(int delta) {
    const bool burned = fireLevel != 0;
    modFireLevel(delta);
    if (!burned || fireLevel != 0 || !data || !data->material) return;
    const MaterialData& material = *data->material;
    Cell* cell = cellHere();
    if (material.burnFuel != 0 && cell && !cell->isBurning()) cell->modSmokeLevel(burntOutSmoke(material));
    if (burnsOut(material)) takeDamage(0, DAMAGE_NA, true, false, kBurntOut);
}

void Cell::spreadSmoke(Matrix3D<int32_t>& smoke) {
    const int s = smokeLevel;
    if (s == 0 || !cellMap.inBounds(pos)) return;
    smoke.at(pos) -= 1;
    auto drift = [&](Cell& to) {
        if (!randomGen.percent(s - to.smokeLevel)) return;
        smoke.at(to.pos) += randomGen.randInt(s * 0.25f, s * 0.75f);
    };
    forColumns(pos, [&](Cell& cell) {
        if (!cell.blocksGas() && cell.fireLevel == 0) drift(cell);
    });
    Cell* above = fireCellIn(Pos3D(pos, 0, 0, 1));
    if (above && !(above->data && above->data->floorBlocksSmoke) && !above->blocksGas() &&
        above->fireLevel == 0)
        drift(*above);
}

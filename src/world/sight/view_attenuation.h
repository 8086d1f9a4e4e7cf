#pragma once
// What a view ray loses in a cell it passes: dense smoke, and a standing prop that the eye does
// not look over. One rule for the cell and prop themselves (Cell::attenuateView,
// Prop::attenuateView) and for the rays of a field of view, which read the sight map's flat copy
// of the same values: a change here changes both.

/// From this smoke level on the smoke is dense and weakens a view ray.
constexpr int kViewDenseSmoke = 3;

/// What the cell's smoke takes from a view ray's budget: a third of it once it is dense.
constexpr int smokeViewCost(int smokeLevel) {
    return smokeLevel >= kViewDenseSmoke ? smokeLevel / 3 : 0;
}

/// Whether a standing prop of that height (no open door) weakens the ray: a viewer looks over a
/// low prop on its own level and below, never up at one.
constexpr bool propWeakensView(int eyeHeight, int propHeight, bool cellAboveEye) {
    return !(eyeHeight > propHeight && !cellAboveEye);
}

/// The budget a ray of step weight w keeps past a prop of that view attenuation, cut towards
/// zero.
inline int budgetPastProp(int budget, int viewAttenuation, float w) {
    return static_cast<int>(static_cast<float>(budget) - static_cast<float>(viewAttenuation) * w);
}

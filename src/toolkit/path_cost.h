#pragma once
// The questions the path searches ask about a map. The searches know nothing of cells, units or
// props: the game answers through these interfaces. Costs are non-negative and small (time
// units); coordinates handed to them always lie inside the searched grid.

/// Costs of the one-level search (Cartographer2D).
class Cartographer2DMoveCost {
public:
    virtual ~Cartographer2DMoveCost() = default;
    /// May a path end at (x, y)?
    virtual bool isPassable(int x, int y, void* user) = 0;
    /// Whether the step from one cell to a neighbour is allowed, and its cost.
    virtual bool getMoveCost(int fromX, int fromY, int toX, int toY, void* user, int& cost) = 0;
};

/// Costs of the whole-map A* (Cartographer3D::findPath).
class Cartographer3DMoveCost {
public:
    virtual ~Cartographer3DMoveCost() = default;
    /// True when it has written one more candidate, tried before the 26 neighbours of (x, y, z).
    virtual bool getExtraNeighbour(int x, int y, int z, int& extraX, int& extraY, int& extraZ,
                                   void* user) = 0;
    /// May a path end at (x, y, z)?
    virtual bool isPassable(int x, int y, int z, void* user) = 0;
    virtual bool getMoveCost(int fromX, int fromY, int fromZ, int toX, int toY, int toZ, void* user,
                             int& cost) = 0;
};

/// Costs and results of the cost-limited flood (Cartographer3D::dijkstra).
class Cartographer3DDijkstraCost {
public:
    virtual ~Cartographer3DDijkstraCost() = default;
    /// As Cartographer3DMoveCost::getExtraNeighbour.
    virtual bool getExtraNeighbour(int x, int y, int z, int& extraX, int& extraY, int& extraZ,
                                   void* user) = 0;
    virtual bool getStepCost(int fromX, int fromY, int fromZ, int toX, int toY, int toZ, void* user,
                             int& cost) = 0;
    /// Called once for every cell the flood settles, cheapest first; true stops the flood.
    virtual bool visit(int x, int y, int z, void* user, int cost) = 0;
};

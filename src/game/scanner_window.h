#pragma once
// The scanner window: a square laid over the map view around a scanned column, showing for each
// map column of the scanned area what the scan detected there as an animated blip on a copy of
// the map picture under it. The scan is worked out once, when the window opens.

#include "interface/widgets.h"
#include "interface/window.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class SpecialAbilityEffect;

/// The map part of the scanner: the scanned columns, one view cell each.
class CScannerView : public Console {
public:
    CScannerView(XConsole* window, int width, int height, int x, int y, const Pos3D& centre);
    /// Copies the map picture under the view and sums what the effect detects per column.
    void scan(const SpecialAbilityEffect* effect, Handle<Entity> user);
    /// One particle per column: the effect's PARTICLE_2D where nothing was scannable, its blip
    /// of the value's level where something was detected.
    void spawnBlips();
    void update() override;
    void close() override;
    const Matrix2D<int>& getScanGrid() const { return scanGrid_; }

private:
    const SpecialAbilityEffect* scanEffect_ = nullptr;
    Pos3D scanCentre_;
    Matrix2D<int> scanGrid_;
};

class CScanner : public CWindow {
public:
    /// A window over the map view's cells; the effect is not owned and outlives the window.
    CScanner(XConsole* mapView, const Rect& rect, const Pos3D& centre, const SpecialAbilityEffect* effect);
    ~CScanner() override;
    void open(Handle<Entity> user);
    CScannerView* getView() const { return scanView_; }
    CCloseButton* getCloseButton() const { return closeButton_; }

protected:
    bool windowCommand(const Command& command) override;
    bool openingEnded() override;
    void closingStarted() override;
    void closingEnded() override;

private:
    const SpecialAbilityEffect* scanEffect_;
    CScannerView* scanView_ = nullptr;
    CCloseButton* closeButton_ = nullptr;
};

/// Opens a scanner over the map view around the cell, for the effect's user.
void showScanner(const Pos3D& centre, const SpecialAbilityEffect* effect, Handle<Entity> user);

/// The newest scanner while it exists.
extern CScanner* scannerConsole;

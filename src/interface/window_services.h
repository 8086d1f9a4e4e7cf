#pragma once
// What the windows ask of parts of the game that sit beside them or above them: the help panels
// and the commands window (which the windows open), the map view (which only windows ask about),
// the first-use help settings, and the global pointers of the windows made on demand. Each
// service has a do-nothing default until the game installs its own; tests install fakes.

#include <cstdint>
#include <vector>

class Console;

/// The help panels and the commands window, as the windows open them.
class WindowServices {
public:
    virtual ~WindowServices() = default;
    /// Opens the help panel of a helpTopicType once and marks it in helpHistory.
    virtual void showHelp(int topic) = 0;
    /// Opens the commands window listing one group of the key-binding help table.
    virtual void openCommands(int group) = 0;
};

/// The installed services; the game's own while none was installed.
WindowServices& windowServices();
/// Installs services (not owned); null restores the game's own.
void setWindowServices(WindowServices* services);
/// The game's own services (not owned), installed by the game; until then windows open nothing.
void setGameWindowServices(WindowServices* services);

/// What only windows ask of the map view. Until a map view installs itself there is no map: it
/// takes orders (mode 4) and every request does nothing.
class MapViewService {
public:
    virtual ~MapViewService() = default;
    /// The map's input mode: the input domain it keeps live, 4 taking orders or 5 aiming.
    virtual int getInputMode() const { return 4; }
    /// Centres the view on the acting unit.
    virtual void viewActingUnit() {}
    /// Shows the map view and the head-up display again.
    virtual void showMapAndHud() {}
};

MapViewService& mapViewService();
/// Installs a map view (not owned); null restores the default.
void setMapViewService(MapViewService* service);

/// The first-use help topics (index into helpHistory and helpTexts).
enum helpTopicType {
    HELP_SCREEN = 0,
    HELP_MAP,
    HELP_HUD_TOP,
    HELP_HUD_MIDDLE,
    HELP_HUD_BOTTOM,
    HELP_MINILOG,
    HELP_INVENTORY,
    HELP_PROFILE,
    HELP_COMBAT_LOG,
    HELP_MEDKIT,
    kHelpTopicCount
};

/// "-noHelp": no help panel opens by itself.
extern bool noHelp;
/// One flag per topic: 1 once its help has been shown.
extern std::vector<int> helpHistory;
/// True when a topic's help should open by itself now: no help panel is open, help is not
/// switched off, 250 ms have passed since shownAt, the topic has not been shown yet and its
/// text asks to be shown.
bool isFirstUseHelpDue(int topic, int32_t shownAt);

/// The open help panel and the open commands window, while they exist.
extern Console* helpConsole;
extern Console* commandsConsole;

/// Makes a global name a window from construction to destruction. The destructor clears the
/// global only while it still names this window: a newer window may have taken it meanwhile.
template <class T>
class WindowGlobal {
public:
    WindowGlobal(T*& global, T* self) : global_(global), self_(self) { global_ = self; }
    ~WindowGlobal() { release(); }
    WindowGlobal(const WindowGlobal&) = delete;
    WindowGlobal& operator=(const WindowGlobal&) = delete;
    /// Clears the global now (a window that has left the tree but is not yet deleted).
    void release() {
        if (global_ == self_) global_ = nullptr;
    }

private:
    T*& global_;
    T* self_;
};

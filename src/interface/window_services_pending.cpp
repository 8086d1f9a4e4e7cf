#include "interface/window_services.h"

// The help panels and the commands window come with their own windows; until then the windows
// open nothing.
namespace {

class PendingWindowServices : public WindowServices {
public:
    void showHelp(int) override {}
    void openCommands(int) override {}
};

}  // namespace

WindowServices& gameWindowServices() {
    static PendingWindowServices services;
    return services;
}

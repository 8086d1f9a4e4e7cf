#pragma once
// The one start-up call of the mission generation: it installs the mode's map reader and the
// mode's starting forces into the battle's hook table (battleHooks). The game, the tools and
// the test mains of the layers above call it once.

void installMissionHooks();

#pragma once
// What the interface installs into the battle's hook table (battleHooks): SHOW_MSG and
// COMBAT_MSG, the combat log and the minilog's log with their reset and saved form, and the
// facts of a combat template that saved forms name it by. The game and the test mains of the
// layers above call this once at start-up.

void installInterfaceHooks();

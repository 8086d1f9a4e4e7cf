#include "game/engine_hooks.h"

// The battle (its turn phase), the interface messages and the map view do not exist yet; until
// they do, there is no message to post and no label to remove.

void onFontSetChanged() {}

void onActiveEvent() {}

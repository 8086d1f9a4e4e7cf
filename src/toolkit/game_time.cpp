#include "toolkit/game_time.h"

int gameTime = 1;
int frameStep = 0;

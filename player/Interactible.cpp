/*
 * Starts the talk counter at 0 and refreshes the depth each step.
 */
#include "player/Interactible.h"

#include "player/player_helpers.h"

void Interactible::onCreate() { speechi = 0; }

void Interactible::onStep() { scr_depth(*this); }

#pragma once
namespace gd {
class Game;
}

namespace gloam {
// Registers every layer's kinds, scripts and rooms, bottom up, then picks the first room.
// demo: start in the engine's demo room instead of the game's start-up room.
void setupGame(gd::Game& game, bool demo = false);
// The title route is complete once the keyboard rooms and the title room are built.
bool titleRouteBuilt(const gd::Game& game);
// Defines the demo room (walking figures, a line in each font, a sound per key); returns its number.
int registerDemo(gd::Game& game);
int demoRoomNumber(const gd::Game& game);
}  // namespace gloam

#pragma once
namespace gd {
class Game;
// Registers every subsystem's kinds, scripts and rooms, then picks the first room.
// demo: start in the engine's demo room instead of the game's start-up room.
void setupGame(Game& game, bool demo = false);
// The title route is complete once the keyboard room after start-up is built.
bool titleRouteBuilt(const Game& game);
// Defines the demo room (walking figures, a line in each font, a sound per key); returns its number.
int registerDemo(Game& game);
int demoRoomNumber(const Game& game);
}  // namespace gd

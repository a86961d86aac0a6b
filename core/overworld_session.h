#pragma once
// Joins the shared overworld session (type 1), creating one when there is none,
// as the player load does. Defined by the online subsystem (a stand-in for now).
namespace gd {
class Game;
}
void join_overworld_session(gd::Game& game);

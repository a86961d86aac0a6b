#pragma once
// Joins the shared overworld session (type 1), creating one when there is none,
// as the player load does. A stand-in for now; lower layers call it as the script "join_overworld_session".
namespace gd {
class Game;
}

namespace gloam {
void join_overworld_session(gd::Game& game);

}  // namespace gloam

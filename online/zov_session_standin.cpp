#include "online/overworld_session.h"

namespace gloam {

// Stand-in until the online session joins the real service.
void join_overworld_session(gd::Game&) {}

}  // namespace gloam

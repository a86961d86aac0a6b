#include "core/overworld_session.h"

// Stand-in until the online session joins the real service.
void join_overworld_session(gd::Game&) {}

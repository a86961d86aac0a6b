/*
 * Impl is completed here, where unique_ptr needs it for destruction.
 */
#include "app/session.h"

#include "platform/engine/game.h"

namespace gd {

struct Session::Impl {};

Session::Session(Game&) : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

}  // namespace gd

/*
 * Forwards each call to the matching svc_ function and keeps no state of its own. What it adds is
 * at the edges: admin rights become a bool, and numbers that are not finite are replaced before
 * they reach the caller or the client.
 */
#include "player/service_link.h"

#include <cmath>

#include "platform/engine/game.h"
#include "platform/service/svc.h"

namespace gloam {

namespace avatar_svc {
bool self_admin(gd::Game& g) { return svc_self_admin_rights(g) != 0; }
std::string self_name(gd::Game& g) { return svc_self_name(g); }
std::int64_t self_id(gd::Game& g) { return svc_self_id(g); }
void self_set(gd::Game& g, const std::string& key, const gd::Value& v) { svc_self_set(g, key, v); }
void hide_errors(gd::Game& g) { svc_hide_errors(g); }
void on_p2p(gd::Game& g, int script) { svc_on_p2p(g, script); }
void on_session_change(gd::Game& g, int script) { svc_on_session_change(g, script); }
void configure(gd::Game& g, int simple, int version, int selfObject, int otherObject) {
    svc_configure(g, simple, version, selfObject, otherObject);
}
// Both values come as doubles but are passed on as whole numbers. A value just above the threshold
// must not floor to off, hence the lower bound of 1: 0.7 gives 1, 2.9 gives 2, while 0.5, NaN and
// infinity give 0.
void sync_sprite_fields(gd::Game& g, double sprite, double frame) {
    // Each is an on/off switch, on above 0.5; the client takes whole numbers.
    auto sw = [](double v) { return std::isfinite(v) && v > 0.5 ? static_cast<int>(std::max(1.0, std::floor(v))) : 0; };
    svc_sync_sprite_fields(g, sw(sprite), sw(frame));
}
gd::Value other_get(gd::Game& g, std::int64_t id, const std::string& key) { return svc_other_get(g, id, key); }
// NaN or infinity sent by another player reads as 0, so callers can calculate with the result, but
// can't tell it from a real 0.
double other_get_real(gd::Game& g, std::int64_t id, const std::string& key) {
    double v = svc_other_get_real(g, id, key);
    return std::isfinite(v) ? v : 0;
}
std::string other_get_string(gd::Game& g, std::int64_t id, const std::string& key) {
    return svc_other_get_string(g, id, key);
}
bool other_admin(gd::Game& g, std::int64_t id) { return svc_other_admin_rights(g, id) != 0; }
int ping(gd::Game& g) { return svc_ping(g); }
}  // namespace avatar_svc

}  // namespace gloam

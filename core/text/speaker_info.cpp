#include "core/text/speaker_info.h"

#include "platform/service/svc.h"

namespace gloam {

// The avatars live in the player layer: read them by kind and their declared fields.
SpeakerInfo speaker_info(const gd::Instance* avatar) {
    SpeakerInfo s;
    if (!avatar || !(avatar->isA("Player") || avatar->isA("PlayerOther"))) return s;
    s.yOffset = avatar->get("yOffset").num();
    s.playerName = avatar->get("playerName").str();
    s.NameColor = avatar->get("NameColor").num();
    s.skin_font = avatar->get("skin_font").i();
    s.skin_soul_type = avatar->get("skin_soul_type").i();
    return s;
}

gd::Instance* player_other_of(gd::Game& game, double playerId) {
    for (gd::Instance* o : game.all("PlayerOther"))
        if (o->get("PlayerID").num() == playerId) return o;
    return nullptr;
}

double own_player_id(gd::Game& game) { return static_cast<double>(svc_self_id(game)); }

}  // namespace gloam

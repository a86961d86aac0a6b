#include "core/text/speaker_info.h"

#include "player/Player.h"
#include "player/PlayerOther.h"
#include "player/service_link.h"

SpeakerInfo speaker_info(const gd::Instance* avatar) {
    SpeakerInfo s;
    if (auto* p = dynamic_cast<const Player*>(avatar)) {
        s.yOffset = p->yOffset;
        s.playerName = p->playerName;
        s.NameColor = p->NameColor;
        s.skin_font = p->skin_font;
        s.skin_soul_type = p->skin_soul_type;
    } else if (auto* o = dynamic_cast<const PlayerOther*>(avatar)) {
        s.yOffset = o->yOffset;
        s.playerName = o->playerName;
        s.NameColor = o->NameColor;
        s.skin_font = o->skin_font;
        s.skin_soul_type = o->skin_soul_type;
    }
    return s;
}

gd::Instance* player_other_of(gd::Game& game, double playerId) {
    for (PlayerOther* o : game.all<PlayerOther>())
        if (static_cast<double>(o->PlayerID) == playerId) return o;
    return nullptr;
}

double own_player_id(gd::Game& game) { return static_cast<double>(avatar_svc::self_id(game)); }

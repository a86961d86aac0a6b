#include "player/register_pickers.h"

#include "platform/engine/game.h"
#include "player/EmoteMenu.h"
#include "player/EnemyMenu.h"
#include "player/ManualMenu.h"
#include "player/MusicList.h"
#include "player/PVPMenu.h"
#include "player/PlayerList.h"
#include "player/SkinMenu.h"
#include "player/WarpMenu.h"

namespace gloam {

namespace {

gd::Value arg(const std::vector<gd::Value>& a, size_t i) { return i < a.size() ? a[i] : gd::Value(""); }

}  // namespace

void register_pickers(gd::Game& game) {
    // The two trees are checked at start-up: a broken table stops the game with
    // its file and fault, not later in the middle of a pick.
    skin_menu_tree(game);
    warp_menu_tree(game);

    game.addKind<SkinMenu>("SkinMenu").field<int>("p", &SkinMenu::p);
    game.addKind<SkinPreview>("SkinPreview")
        .field<int>("preview", &SkinPreview::preview)
        .field<double>("skinlist", &SkinPreview::skinlist)
        .field<double>("outfitlist", &SkinPreview::outfitlist)
        .field<double>("dance_speed", &SkinPreview::dance_speed);
    game.addKind<WarpMenu>("WarpMenu").field<int>("p", &WarpMenu::p);
    // Placed by rooms where the emote menu must not open; no behaviour of its own.
    game.addKind<gd::Instance>("EmoteBlocker");
    game.addKind<EmoteMenu>("EmoteMenu").field<int>("p", &EmoteMenu::p);
    game.addKind<PVPMenu>("PVPMenu")
        .field<std::string>("text", &PVPMenu::text)
        .field<int>("ready", &PVPMenu::ready)
        .field<int>("timing", &PVPMenu::timing);
    game.addKind<EnemyMenu>("EnemyMenu").field<int>("p", &EnemyMenu::p);
    game.addKind<ManualMenu>("ManualMenu");
    game.addKind<PlayerList>("PlayerList").field<int>("list_type", &PlayerList::list_type);
    game.addKind<MusicList>("MusicList").field<int>("n", &MusicList::n);

    // Page builders the pickers' tables call; also reachable by name.
    game.addScript("add_skin", [](gd::Game&, gd::Instance* self, const std::vector<gd::Value>& a) {
        if (auto* m = dynamic_cast<SkinMenu*>(self))
            m->add_skin(arg(a, 0).num(), arg(a, 1), arg(a, 2), arg(a, 3).num(), arg(a, 4), arg(a, 5));
        return gd::Value(0);
    });
    game.addScript("add_warp", [](gd::Game&, gd::Instance* self, const std::vector<gd::Value>& a) {
        if (auto* m = dynamic_cast<WarpMenu*>(self))
            m->add_warp(arg(a, 0).num(), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5));
        return gd::Value(0);
    });
    game.addScript("add_music_list", [](gd::Game&, gd::Instance* self, const std::vector<gd::Value>& a) {
        if (auto* m = dynamic_cast<MusicList*>(self)) add_music_list(*m, arg(a, 0).str());
        return gd::Value(0);
    });
}

}  // namespace gloam

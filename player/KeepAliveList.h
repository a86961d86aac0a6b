#pragma once
// The kinds the avatar's culling wakes every frame wherever they stand.
#include <array>
#include <string_view>

namespace gloam {

inline constexpr std::array<std::string_view, 72> kKeepAliveList = {
    "Player", "PlayerOther", "GlobalCont", "TextBox", "QuestionBox", "QuestionCursor", "AndroidMenu", "Event",
    "KeyCont", "OutsideBase", "Camera", "InsideBase", "Updater", "Manual", "Menu", "Shop", "SkinMenu",
    "ChatInput", "CombatInput", "CombatStarter", "CombatEnder", "GameOver", "Fade", "effFadeToBlack",
    "effFadeToScript", "effBlackToFade", "EventTrigger", "PlayerMenuCont", "TurnCont", "VictoryObject",
    "ManualMenu", "CMenu", "MainMenu", "Credits", "PVPMenu", "EmoteMenu", "MusicList", "ZOV", "ZOVChat",
    "obj_border", "SkinPreview", "ClickArea", "Escape", "KeyControl", "MusicCont", "PopUp", "SpeechChat",
    "AndroidControl", "CombatController", "obj_save_dialog", "Pathway", "obj_ruins_trap", "obj_ruins_trap_back",
    "Letter", "PlayerList", "obj_ruinswater1", "obj_ruinswater2", "obj_ruinswater3", "obj_ruinswater4",
    "obj_ruinswater5", "obj_ruinswater6", "obj_ruinswater7", "obj_ruinswater8", "obj_ruinswater9", "obj_water1",
    "obj_water2", "obj_tree_shadow", "obj_escalator_down", "obj_escalator_up", "obj_escalator_right",
    "obj_escalator_left", "Environments",
};

// A listed kind that a layer holds suspended (the player's menu under the
// encounter menu or the manual) is not woken: core/Layer.h keeps that hold.

// Menus and overlays placed at view coordinates that the list leaves off; an
// open one must keep running and showing wherever the view has scrolled.
inline constexpr std::array<std::string_view, 3> kKeepAliveOverlays = {"WarpMenu", "EnemyMenu", "Cursor"};

}  // namespace gloam

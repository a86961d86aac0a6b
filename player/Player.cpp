/*
 * Runs the local avatar through a frame. The begin step spends the one-frame pushes; the step then
 * picks the facing, lets controls() turn held keys into xSPD and ySPD, and hands over to the
 * physics, limit and animation steps. The globals playable, chatmenu and dance decide how much of
 * that runs, so a menu takes the keys away by changing them. The look lives in the globals skin
 * and Outfit, and a repeating alarm applies it again, while other alarms send data, save and time
 * short locks.
 */
#include "player/Player.h"

#include <algorithm>
#include <cmath>

#include "core/KeyCont.h"
#include "core/Layer.h"
#include "core/core_util.h"
#include "core/player_helpers.h"
#include "player/service_link.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {

bool held(gd::Game& g, InputAction a) { return key_down(g, a); }
bool pressed(gd::Game& g, InputAction a) { return key_pressed(g, a); }

double num(gd::Game& g, std::string_view name) { return g.global(name).num(); }

// The battle rooms and the shop, where the avatar takes no movement or menu keys.
bool inMenuFreeRoom(gd::Game& g) {
    return in_room(g, "room_combat") || in_room(g, "room_shop") || in_room(g, "room_pvp");
}

// Creates a menu kind at the room's origin; false when that kind is not part of this build.
gd::Instance* createMenu(gd::Game& g, std::string_view kind, double x = 0, double y = 0) {
    if (!g.kind(kind)) return nullptr;
    return g.create(kind, x, y);
}

}  // namespace

// ---- creation --------------------------------------------------------------------

void Player::onCreate() {
    gd::Game& g = game();
    // 1. The newest avatar is the only one.
    for (const auto& up : g.instances())
        if (up.get() != this && up->alive())
            if (auto* other = dynamic_cast<Player*>(up.get())) other->destroy();
    // 2.
    p = 0;
    // Read once and used twice: the cursor is hidden here for everyone but an administrator, and
    // the last steps of the set-up switch it on explicitly for one.
    bool admin = avatar_svc::self_admin(g);
    if (!admin) g.input().cursorVisible = false;
    // 3.
    Entity::onCreate();
    // 4.
    g.global("chatmenu") = 0;
    g.global("debug") = 0;
    // The saved look has to be in the globals before step 8, which copies both numbers into
    // skinlist and outfitlist.
    g.global("Outfit") = call_if(g, "zov_player_ini_read", {"Basic Stat", "Used Outfit", 0}).num();
    g.global("skin") = call_if(g, "zov_player_ini_read", {"Basic Stat", "Used SkinID", 0}).num();
    g.global("dance") = 0;
    g.global("sliding") = 0;
    // 5.
    spd = 3;
    defaultspd = 3;
    runspd = 5;
    img_spd = defaultimg_spd = 0.2;
    runimg_spd = 0.3;
    dir = 270;
    dirStore = 0;
    interactRange = 3;
    // Interaction starts locked; alarm 1, set at the end of this method, unlocks it.
    primaryEnable = 0;
    auto_down = auto_up = auto_left = auto_right = 0;
    onlineState = "normal";
    playerName = avatar_svc::self_name(g);
    NameColor = 16777215;
    Role2 = "";
    cooldown = 0;
    yOffset = 30;
    image_index2 = 0;
    preview = 0;
    badge_index = num(g, "badge");
    persistent = true;
    image_speed = 0;
    // 6.
    avatar_svc::hide_errors(g);
    avatar_svc::on_p2p(g, 131);
    // The object's own sprite until the look is applied.
    sprite_index = walk_down;
    // 7.
    avatar_svc::self_set(g, "chat", 0);
    avatar_svc::self_set(g, "image_index", image_index);
    avatar_svc::self_set(g, "sprite_index", sprite_index);
    avatar_svc::self_set(g, "room", g.roomIndex());
    avatar_svc::self_set(g, "x", x);
    avatar_svc::self_set(g, "y", y);
    avatar_svc::self_set(g, "readyPVP", 0);
    // 8.
    g.global("visiblename") = 1;
    // Kept equal to the two globals; alarm 9 and scrPlayerApplySkin() renew the copies whenever
    // the look may have changed.
    skinlist = num(g, "skin");
    outfitlist = num(g, "Outfit");
    onlineState = "normal";
    g.global("FakeName") = playerName;
    // 9.
    scrSkins(g, *this, true);
    // Assigned a second time because the first assignment used the walk_down from before scrSkins
    // applied the look.
    sprite_index = walk_down;
    // 10, 11.
    avatar_svc::on_session_change(g, 138);
    // The first autosave comes after 3000; from then on the alarm sets itself to 10000.
    alarm[3] = 3000;
    g.global("idPVP") = 0;
    avatar_svc::configure(g, 1, 160, 0, 1);
    alarm[6] = 60;
    // 12.
    avatar_svc::self_set(g, "badge_index", g.global("badge"));
    // 13.
    if (admin) g.input().cursorVisible = true;
    // Starts the repeating look refresh, which keeps setting itself to 5.
    alarm[9] = 5;
    alarm[1] = 10;
    // 14. The own role before the first drawing.
    call_if(g, "zov_draw_name", {1}, this);
}

// The avatar persists across rooms while the view belongs to the room, so following is set up
// again on each entry. Borders of half the view keep the avatar centred: a view 320 wide gets 160
// on either side. Clearing dance and chatmenu keeps an emote or chat left open in the last room
// from blocking movement here.
void Player::onRoomStart() {
    gd::Game& g = game();
    gd::View& v = g.view(0);
    v.enabled = true;
    v.follow = id();
    v.hborder = v.w / 2;
    v.vborder = v.h / 2;
    g.global("dance") = 0;
    g.global("chatmenu") = 0;
    // onStep() calls controls() only when key_cont() finds the key controller, so a room without
    // one gets it here.
    if (g.kind("KeyCont") && !g.exists("KeyCont")) g.create("KeyCont");
}

// ---- the frame -------------------------------------------------------------------

void Player::onBeginStep() {
    // Escalator pushes, no wall test; escalators set them again in the update.
    if (auto_down) y += spd;
    // The pushes use the spd chosen in the previous frame, so running also speeds up an escalator.
    // Opposite flags cancel out: with spd 3, down and up together leave y where it was.
    if (auto_up) y -= spd;
    if (auto_left) x -= spd;
    if (auto_right) x += spd;
    auto_down = auto_up = auto_left = auto_right = 0;
}

// Alarms 3, 6 and 9 set themselves again and so repeat for the avatar's whole life; 0, 1 and 8
// fire once for each time something sets them.
void Player::onAlarm(int n) {
    gd::Game& g = game();
    switch (n) {
    case 0:
        yOffset = walkDownHeight();
        break;
    case 1:
        primaryEnable = 1;
        break;
    case 3:
        // Set before the room test, so a battle room only skips this one save and the timer keeps
        // running.
        alarm[3] = 10000;
        if (!in_room(g, "room_pvp") && !in_room(g, "room_combat")) {
            avatar_svc::configure(g, 1, 160, 0, 1);
            call_if(g, "zov_autosave", {0}, this);
        }
        break;
    case 6:
        alarm[6] = 60;
        call_if(g, "scrPlayerSendData", {}, this);
        break;
    case 8:
        cooldown = 0;
        break;
    case 9:
        alarm[9] = 5;
        // This is where a new outfit takes effect: controls() changes only the Outfit global, and
        // the refresh applies it within 5.
        scrSkins(g, *this, true);
        skinlist = num(g, "skin");
        outfitlist = num(g, "Outfit");
        break;
    default:
        break;
    }
}

// Covers half of the remaining distance to the mouse on each call, so the avatar glides instead of
// jumping: from x 100 towards 200 it reaches 150, then 175.
void Player::adminDrag() {
    gd::Game& g = game();
    if (!avatar_svc::self_admin(g) || !g.input().mouseCheck(0)) return;
    x += (g.mouseRoomX() - x) / 2;
    y += (g.mouseRoomY() - y) / 2;
}

// The order matters. Facing comes before controls(), because the probe looks along dir, and the
// physics follows controls(), which sets the speeds. The sprite sync, region, limit and animation
// steps run even while a menu holds the keys.
void Player::onStep() {
    gd::Game& g = game();
    if (g.input().check(gd::vk::Shift)) adminDrag();

    Entity::onStep();
    avatar_svc::sync_sprite_fields(g, sprite_index, image_index);
    badge_index = num(g, "badge");
    yOffset = walkDownHeight();

    if (num(g, "chatmenu") == 0 && num(g, "playable") == 1) {
        // The keys are the avatar's only while no menu or overlay owns them.
        bool ownKeys = avatar_has_input(g);
        if (num(g, "dance") == 0 && ownKeys) scrPlayerDirection();
        // Cleared in each frame that allows movement, so releasing a key stops the avatar and
        // every early return in controls() means standing still.
        xSPD = 0;
        ySPD = 0;
        if (key_cont(g) && ownKeys) controls();
        scrVelocityPhysics();
    }
    // No culling in the battle rooms: bullets start far outside the box.
    if (!in_room(g, "room_combat") && !in_room(g, "room_pvp")) scrPlayerOptimizeRegion();
    scrPlayerLimit();
    scrPlayerAnimation();
}

// ---- controls --------------------------------------------------------------------

gd::Instance* Player::probe() const {
    // Angles run counter-clockwise while y grows downwards, hence the minus for py. Facing down,
    // dir 270 and range 3 give a point at y + 3; facing up, dir 90 gives y - 3.
    const double rad = dir * 3.14159265358979323846 / 180.0;
    double px = x + interactRange * std::cos(rad);
    double py = y - interactRange * std::sin(rad);
    // Whole pixels: cos 90 is not exactly 0 in floating point.
    px = std::round(px * 1e6) / 1e6;
    // Rounds to a millionth, which removes the tiny floating point residue but keeps a real
    // fraction such as 100.25.
    py = std::round(py * 1e6) / 1e6;
    if (!game().kind("Interactible")) return nullptr;
    return instancePlace(px, py, "Interactible");
}

void Player::controls() {
    gd::Game& g = game();
    // Leaving here also skips chat and ending an emote, not just movement.
    if (g.kind("Fade") && g.exists("Fade")) return;
    if ((g.kind("CombatStarter") && g.exists("CombatStarter")) || !visible || num(g, "sliding") != 0) return;

    bool menuFree = inMenuFreeRoom(g);
    // Looked up once, before any key is tested: primary acts on the result, and the menus and chat
    // open only when it is null.
    gd::Instance* ahead = probe();
    int aheadId = ahead ? ahead->id() : 0;

    if (num(g, "dance") == 0 && !menuFree) {
        // Movement: the later test wins, so up beats down and left beats right.
        if (held(g, InputAction::right)) xSPD = spd;
        if (held(g, InputAction::down)) ySPD = spd;
        // Any value other than 1 turns into 1, so the switch recovers from an unexpected setting.
        if (g.input().pressed(gd::vk::F1)) g.global("visiblename") = num(g, "visiblename") == 1 ? 0 : 1;
        if (held(g, InputAction::up)) ySPD = -spd;
        if (held(g, InputAction::left)) xSPD = -spd;

        // Interaction.
        if (primaryEnable == 1 && pressed(g, InputAction::primary) && ahead) g.perform(ahead, 0);

        // Speed choice, for the next frame's movement.
        if (g.global("autorun_enable").truthy()) {
            spd = runspd;
            img_spd = runimg_spd;
            alarm[0] = 3;
        } else {
            spd = defaultspd;
            img_spd = defaultimg_spd;
        }
        // Secondary can only raise the speed. With autorun on it sets the same running values
        // again, so holding it does not slow the avatar to a walk.
        if (held(g, InputAction::secondary)) {
            spd = runspd;
            img_spd = runimg_spd;
            alarm[0] = 3;
        }

        // Menus, only with nothing to talk to ahead.
        if (!aheadId) {
            if (pressed(g, InputAction::c) && g.kind("CMenu")) {
                createMenu(g, "CMenu");
                g.global("playable") = 0;
                // With playable at 0 the step no longer clears the speeds, so a value left here
                // would stay for as long as the menu is open.
                xSPD = ySPD = 0;
                // Drops the characters typed so far, including the key that opened the menu, so
                // they do not turn up as typed text.
                g.input().keyboardString.clear();
            }
            if (pressed(g, InputAction::skin) && g.kind("SkinMenu")) {
                createMenu(g, "SkinMenu");
                g.global("playable") = 0;
                xSPD = ySPD = 0;
                g.input().keyboardString.clear();
            }
            if (pressed(g, InputAction::message) && g.kind("ZOVChat")) {
                xSPD = ySPD = 0;
                g.input().keyboardString.clear();
                createMenu(g, "ZOVChat");
            }
            if (pressed(g, InputAction::dance)) {
                bool blocked = g.kind("EmoteBlocker") && g.collisionPoint(x, y, "EmoteBlocker");
                if (!blocked) createMenu(g, "EmoteMenu");
            }
        }

        // Outfit: wraps to 0 at the skin's count, also from an outfit left past it.
        int count = costumes_of(g, num(g, "skin"));
        // A count of 0 means the skin has no other outfit, so the key does nothing and makes no
        // sound.
        if (pressed(g, InputAction::outfit) && count != 0) {
            g.playSound("sndOptionMove");
            double o = num(g, "Outfit");
            // Outfits run from 0 to count inclusive. With count 2 the key steps 0, 1, 2 and back
            // to 0; a stored 5 goes to 0, and a stored 1.5 is floored first and gives 2.
            g.global("Outfit") = (o >= count || o < 0) ? 0 : static_cast<int>(std::floor(o)) + 1;
            alarm[0] = 3;
        }
    }

    // Chat, also while dancing.
    if (pressed(g, InputAction::chat) && !aheadId && !menuFree && g.kind("ChatInput")) {
        // The press is used up here, so code that reads the chat action later in the frame does
        // not react to it as well.
        key_set_flag(g, InputAction::chat, 0);
        avatar_svc::self_set(g, "chat", 1);
        createMenu(g, "ChatInput", 30, 170);
        // Closes the movement branch of onStep() from the next frame on, until something sets
        // chatmenu back to 0.
        g.global("chatmenu") = 1;
        xSPD = ySPD = 0;
        g.input().keyboardString.clear();
    }

    // Secondary ends an emote.
    if (pressed(g, InputAction::secondary)) {
        // Stands outside the movement block because that block is skipped while dance is set.
        // Clearing dance lets movement resume in the next frame, at running speed.
        spd = runspd;
        img_spd = runimg_spd;
        g.global("dance") = 0;
        alarm[0] = 3;
    }
}

// ---- helpers ---------------------------------------------------------------------

int Player::facingSprite(int up, int down, int left, int right) const {
    // Brings any angle into 0 to 360 before comparing: -90 becomes 270 and 450 becomes 90. The
    // second fmod is needed because the first keeps the sign of a negative angle.
    double d = std::fmod(std::fmod(dir, 360.0) + 360.0, 360.0);
    if (gd::approxEqual(d, 90)) return up;
    if (gd::approxEqual(d, 180)) return left;
    if (gd::approxEqual(d, 270)) return down;
    if (gd::approxEqual(d, 0)) return right;
    return sprite_index;  // a facing set by hand between the four keeps the sprite
}

double Player::walkDownHeight() const {
    // Without a sprite the present yOffset is returned, so callers that assign the result to
    // yOffset leave it unchanged. A sprite 30 high at scale 2 gives 60.
    const gd::SpriteInfo* s = game().sprite(walk_down);
    return s ? s->height * image_yscale : yOffset;
}

bool Player::wallAt(double px, double py) const { return placeMeeting(px, py, "Solid"); }

// Writes the globals first, since the look refresh works from them, and works without an avatar
// too. The outfit returns to 0 because its number only has meaning within one skin.
void scrPlayerApplySkin(gd::Game& game, double skinId) {
    game.global("skin") = skinId;
    game.global("Outfit") = 0;
    game.global("playable") = 1;
    if (game.kind("SkinMenu")) game.destroyAll("SkinMenu");
    if (Player* p = game.first<Player>()) {
        // Locks interaction until alarm 1 fires after 30, so a primary press right after the
        // picker closes does not reach an interactible ahead.
        p->primaryEnable = 0;
        p->alarm[1] = 30;
        p->skinlist = skinId;
        p->outfitlist = 0;
    }
}

void Player::describe(gd::KindBuilder<Player>& b) {
    b.priority(kPlayerPriority)
        .field("spd", &Player::spd)
        .field("defaultspd", &Player::defaultspd)
        .field("runspd", &Player::runspd)
        .field("img_spd", &Player::img_spd)
        .field("defaultimg_spd", &Player::defaultimg_spd)
        .field("runimg_spd", &Player::runimg_spd)
        .field("dir", &Player::dir)
        .field("dirStore", &Player::dirStore)
        .field("interactRange", &Player::interactRange)
        .field("primaryEnable", &Player::primaryEnable)
        .field("p", &Player::p)
        .field("auto_down", &Player::auto_down)
        .field("auto_up", &Player::auto_up)
        .field("auto_left", &Player::auto_left)
        .field("auto_right", &Player::auto_right)
        .field("onlineState", &Player::onlineState)
        .field("pvpStatus", &Player::pvpStatus)
        .field("playerName", &Player::playerName)
        .field("NameColor", &Player::NameColor)
        .field("Role2", &Player::Role2)
        .field("cooldown", &Player::cooldown)
        .field("yOffset", &Player::yOffset)
        .field("image_index2", &Player::image_index2)
        .field("preview", &Player::preview)
        .field("badge_index", &Player::badge_index);
    // Adds the look fields through the helper that PlayerOther::describe() also uses.
    look_fields(b);
}

}  // namespace gloam

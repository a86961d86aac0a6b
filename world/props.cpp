/*
 * Gives small room props their movement, animation and depth, and registers their kinds. Kinds
 * that differ only in numbers share PlainProp, which looks up its row in kPlain by kind name at
 * creation and follows it in every update. The others have classes of their own and keep what they
 * need between frames in their fields, such as a placed position, an angle or a pressed flag.
 */
#include "world/props.h"

#include <cmath>

#include "core/player_helpers.h"
#include "world/house_layers.h"

namespace gloam {

void Drevvit::onCreate() { scr_depth(*this); }

void Drevvit::onStep() {
    image_alpha -= 0.2;
    // From opacity 1 this is reached in the fifth update. Repeated subtraction of 0.2 can leave a
    // tiny rest above 0, so a test against exactly 0 could cost one more update.
    if (image_alpha <= 1e-9) destroy();
}

void Dawg::onCreate() {
    image_speed = 0.2;
    length = game().irandom(0, 1) ? 10 : -10;
    if (game().irandom(0, 1)) image_xscale = -image_xscale;
    if (game().irandom(0, 1)) image_yscale = -image_yscale;
}

void Dawg::onStep() {
    // The angle is in radians and only grows, so the dog keeps turning the same way by uneven
    // amounts; a length of -10 runs it opposite to the angle.
    angle += game().random(0.01, 1);
    x += length * std::cos(angle);
    y += length * std::sin(angle);
    scr_depth(*this);
}

// In the house it stands behind the room except in the kitchen; elsewhere it sorts by y.
void TuvrisTrashcan::onStep() {
    // Inside the house without a kitchen holder, neither branch applies and the depth stays as it
    // is.
    if (other_room == 1) scr_depth(*this);
    else if (game().first("obj_tuvris_kitchen")) depth = house_layer(game()) == "kitchen" ? -y : 500;
}

namespace {

struct PlainRow {
    const char* kind;
    PlainProp::Depth rule;
    double speed;
    bool still, early;
    double turn;
};

using D = PlainProp::Depth;
// Each row both registers a kind and sets it up, so a new plain prop needs only a row here. The
// portal, for example, re-sorts and turns 1 degree in every update, a full circle in 360.
constexpr PlainRow kPlain[] = {
    {"obj_ruinswater1", D::Placed, 0.25, false, false, 0},
    {"obj_ruins_pillar", D::EveryUpdate, 1, false, false, 0},
    {"obj_tv", D::AtCreation, 1, false, false, 0},
    {"obj_pillar_mad_dummy", D::AtCreation, 0, false, false, 0},
    {"obj_nemlo_lamp", D::EveryUpdate, 0, true, false, 0},
    {"BrisselmTree", D::AtCreation, 1, false, false, 0},
    {"obj_lava_lamp", D::AtCreationInFront, 0.4, false, false, 0},
    {"CatVideo", D::AtCreationInFront, 1, false, false, 0},
    {"obj_ravelux_fountain", D::AtCreation, 0.2, false, false, 0},
    {"YibbetShop", D::Placed, 0.1, false, false, 0},
    {"obj_portal", D::EveryUpdate, 0.25, false, false, 1},
    {"obj_home_hall", D::Placed, 1, false, false, 0},
    {"obj_home_mirror", D::Placed, 1, false, true, 0},
};

}  // namespace

void PlainProp::onCreate() {
    for (const PlainRow& r : kPlain)
        if (kind().name == r.kind) {
            rule = r.rule;
            speed = r.speed;
            still = r.still;
            drawEarly = r.early;
            turn = r.turn;
        }
    image_speed = speed;
    if (rule == Depth::AtCreation || rule == Depth::EveryUpdate) scr_depth(*this);
    // A y of 200 gives -210, which is 10 further to the front than -y.
    if (rule == Depth::AtCreationInFront) depth = -y - 10;
}

void PlainProp::onStep() {
    if (rule == Depth::EveryUpdate) scr_depth(*this);
    if (still) image_speed = 0;
    image_angle += turn;
}

void PlainProp::onDrawBegin() {
    if (drawEarly) drawSelf();
}

void obj_meteor::onCreate() {
    scr_depth(*this);
    image_speed = 0;
    image_index = game().irandom(0, 5);
    spin = game().random(-3, 3);
}

void obj_ruinsbutton::onCreate() {
    image_speed = 0;
    image_index = 0;
    already = 0;
}

void obj_ruinsbutton::onUser(int n) {
    // Contact calls this again while an avatar stays on the button; already lets only the first
    // call play the sound.
    if (n != 0 || already != 0) return;
    game().playSound("sndSwitch", 1, false);
    image_index = 1;
    already = 1;
}

void obj_tree_shadow::onCreate() {
    placed_x = x;
    placed_y = y;
}

// Works from the placed position, so the three calls in a frame do not add up. With the view at
// 100, a shadow placed at 500 sits at 400 and appears at 300 on screen, having moved 200 while the
// room moved 100.
void obj_tree_shadow::follow() {
    const gd::View& v = game().view(0);
    x = placed_x - v.x;
    y = placed_y - v.y;
}

void obj_snowy_controller::onDraw() {
    if (sprite_index < 0) return;
    game().drawSpriteExt(sprite_index, image_index, game().view(0).x, 0, 1, 1, 0, gd::kWhite, 1);
}

void register_props(gd::Game& game) {
    for (const PlainRow& r : kPlain) game.addKind<PlainProp>(r.kind);
    { auto b = game.addKind<obj_meteor>("obj_meteor"); b.field("spin", &obj_meteor::spin); }
    {
        auto b = game.addKind<obj_ruinsbutton>("obj_ruinsbutton");
        b.field("already", &obj_ruinsbutton::already).contact("Player").contact("PlayerOther");
    }
    { auto b = game.addKind<obj_ruins_spike>("obj_ruins_spike"); b.contact("Player").contact("PlayerOther"); }
    {
        auto b = game.addKind<obj_tree_shadow>("obj_tree_shadow");
        b.field("placed_x", &obj_tree_shadow::placed_x).field("placed_y", &obj_tree_shadow::placed_y);
    }
    game.addKind<obj_snowy_controller>("obj_snowy_controller");
    // These last three kinds keep an earlier registration if there is one.
    if (!game.kind("obj_drevvit")) game.addKind<Drevvit>("obj_drevvit");
    if (!game.kind("obj_Dawg")) {
        auto b = game.addKind<Dawg>("obj_Dawg");
        b.field("angle", &Dawg::angle).field("length", &Dawg::length);
    }
    if (!game.kind("obj_tuvris_trashcan")) {
        auto b = game.addKind<TuvrisTrashcan>("obj_tuvris_trashcan");
        b.field("other_room", &TuvrisTrashcan::other_room);
    }
}

}  // namespace gloam

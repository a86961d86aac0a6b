// Bullets turned by image_angle hit by their turned box, not by its bounds.
#include "battle/EnemyAttack.h"
#include "tests/battle/battle_fixture.h"

using namespace gloam;

namespace battle_test {
namespace {

TEST(battleBullets, ATurnedKnifeHitsAlongItsBladeAndMissesBesideIt) {
    BattleGame b;
    gd::Game& g = b.g;
    b.enter(30, 200, 180);
    gd::Instance* heart = g.create("PlayerHeart", 0, 0);
    auto* knife = dynamic_cast<enemyBullet*>(g.create("enemyBullet", 320, 320));
    ASSERT_NE(knife, nullptr);
    knife->sprite_index = g.spriteNumber("sprYorrelKnife");  // 36 x 8 blade around its origin
    struct Case {
        double angle, dx, dy;
        bool hit;
    };
    // At 45 degrees (counter-clockwise) the blade runs from lower left to upper right.
    for (const Case c : {Case{45, 11, -11, true}, Case{45, 11, 11, false}, Case{45, -11, 11, true},
                         Case{0, 14, 0, true}, Case{0, 11, 11, false}, Case{90, 0, 14, true},
                         Case{90, 14, 0, false}, Case{135, 11, 11, true}, Case{135, 11, -11, false}}) {
        knife->image_angle = c.angle;
        heart->x = 320 + c.dx;
        heart->y = 320 + c.dy;
        EXPECT_EQ(knife->touching_heart() != nullptr, c.hit) << c.angle << " at " << c.dx << "," << c.dy;
        if (c.angle == 45 && !c.hit) {
            // Inside the turned blade's bounds all the same.
            const gd::Rect bounds = knife->bbox();
            EXPECT_TRUE(bounds.overlaps(heart->bbox()));
        }
    }
}

}  // namespace
}  // namespace battle_test

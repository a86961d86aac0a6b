#!/usr/bin/env python3
"""The walk of the room checks on small hand-made rooms, where the answer is plain."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import worldlib as wl  # noqa: E402

BOX = wl.avatar_box()


def walls_around(w, h, t=10):
    return [(0, 0, w, t), (0, h - t, w, h), (0, 0, t, h), (w - t, 0, w, h)]


class Walk(unittest.TestCase):
    def test_box_is_the_skin_sprites_feet(self):
        # 14 x 8 around the feet, the position on the bottom row
        self.assertEqual(BOX, (-7, -7, 7, 1))

    def test_cases(self):
        W, H = 200, 100
        door_right = (186, 40, 190, 60)
        cases = [
            # (what, extra walls, doors, start, expected state, expected reached)
            ("open room", [], [door_right], (50, 50), "ok", {0}),
            ("a wall across the room", [(100, 0, 110, 100)], [door_right], (50, 50), "ok", set()),
            ("a gap one pixel lower than the box", [(100, 0, 110, 46), (100, 53, 110, 100)], [door_right],
             (50, 50), "ok", set()),
            ("a gap the box just fits", [(100, 0, 110, 45), (100, 53, 110, 100)], [door_right], (50, 50), "ok", {0}),
            ("start inside a wall", [(40, 40, 60, 60)], [door_right], (50, 50), "blocked", set()),
            ("start touching a door", [], [(50, 45, 60, 55)], (50, 50), "on_door", set()),
            ("start a pixel clear of a door", [], [(57, 40, 70, 60)], (50, 50), "ok", {0}),
            ("a door ends the walk: the one behind it is not reached", [(120, 0, 130, 40), (120, 60, 130, 100)],
             [(120, 40, 130, 60), door_right], (50, 50), "ok", {0}),
            ("a door outside the room's left edge", [(0, 0, 2, 40), (0, 60, 2, 100)], [(-18, 40, 2, 60)], (20, 50),
             "ok", {0}),
        ]
        for what, extra, doors, start, state, reached in cases:
            with self.subTest(what):
                walls = [r for r in walls_around(W, H) if not any(wl.inter(r, d) for d in doors)] + extra
                if what == "a door outside the room's left edge":
                    walls = [(0, 0, W, 2), (0, H - 2, W, H), (W - 2, 0, W, H)] + extra
                got_state, got = wl.walk(W, H, walls, doors, start, BOX)
                self.assertEqual((got_state, got), (state, reached))

    def test_room_edge_blocks_without_walls(self):
        # no walls at all: the room's own bounds stop the avatar, a door beyond them is never touched
        state, got = wl.walk(100, 100, [], [(120, 0, 140, 100)], (50, 50), BOX)
        self.assertEqual((state, got), ("ok", set()))

    def test_grid_merges_cells_into_rects(self):
        g = wl.Grid([(0, 0, 10, 10), (10, 0, 20, 10)], (0, 0, 20, 10))
        g.paint((0, 0, 20, 10), 1)
        self.assertEqual(g.rects_of(1), [(0, 0, 20, 10)])
        self.assertEqual(g.rects_of(0), [])


if __name__ == "__main__":
    unittest.main()

#pragma once
// Layers: every menu and overlay that takes the keys while it is open derives
// from Layer. One mechanism, so no menu needs its own rule for who reads a key:
//
// - Input owner. Only the top open layer reads the action states, and the
//   avatar only while no layer is open. A new owner reads only states that
//   KeyCont computed in a frame after it became the owner (after its creation,
//   after the layer above it closed, or for the avatar after the last layer
//   closed). So the press that opened or closed a layer is never taken twice,
//   whatever the priorities: a layer at priority 0 runs before KeyCont and still
//   sees the states of the frame in which it was opened, and skips them.
//   Read keys through pressed()/down() (or hasInput()); avatar_has_input() for
//   the avatar. Locks of their own (a cooldown, a 30-frame interaction lock)
//   stay on top of this.
// - Over. openOver() opens a layer above this one and suspends this one until
//   that layer closes (it keeps its fields and page, runs and draws nothing).
//   This hold is the mechanism's own: the avatar's culling never suspends an
//   open layer and never wakes a held one (layer_is_open, layer_is_held).
// - Freezing. The mechanism never touches `playable`: layers freeze and free
//   the avatar only by the writes their behaviour names (`playable`,
//   player_stop, player_start).
// - One close path. However a layer ends (close(), destroy() by anyone, its
//   room being left, layers_close_all for a battle), onLayerClose() runs once,
//   the layer below it is woken and the next owner takes the keys from the
//   following frame.
// Kinds keep the default priority 0 (before KeyCont and Player).
#include <string_view>
#include <vector>

#include "core/KeyCont.h"
#include "platform/engine/game.h"

namespace gloam {

class Layer : public gd::Instance {
public:
    // Subclasses call these first when they override them.
    void onCreate() override;
    void onDestroy() override;
    void onRoomEnd() override;

    // True when this layer owns the keys this frame.
    bool hasInput() const;
    bool pressed(InputAction a) const { return hasInput() && key_pressed(game(), a); }
    bool down(InputAction a) const { return hasInput() && key_down(game(), a); }

    // Ends this layer (destroy(): the one close path).
    void close() { destroy(); }
    // Creates `kind` above this layer and suspends this one until it closes.
    // Returns the new instance (nullptr when the kind is not part of this build).
    gd::Instance* openOver(std::string_view kind, double x = 0, double y = 0);

    int layerBelow = 0;  // the layer this one holds suspended, 0 none

protected:
    // Whatever ended the layer; runs once, before the layer below wakes.
    virtual void onLayerClose() {}

private:
    friend struct LayerAccess;
    bool layerClosed_ = false;
};

// The open layers, bottom first (held ones included).
std::vector<Layer*> layers_open(gd::Game& game);
// The top open layer, or nullptr.
Layer* layer_top(gd::Game& game);
bool layer_is_open(gd::Game& game, const gd::Instance& inst);
// True while a layer opened over this instance holds it suspended.
bool layer_is_held(gd::Game& game, const gd::Instance& inst);
// The avatar owns the keys: no layer is open and none closed in this frame's states.
bool avatar_has_input(gd::Game& game);
// Closes every open layer, top first (a battle starting, a session ending).
void layers_close_all(gd::Game& game);

}  // namespace gloam

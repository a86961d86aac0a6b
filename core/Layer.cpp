#include "core/Layer.h"

#include <algorithm>

namespace gloam {

namespace {

// Per game: the open layers in opening order and the frame in which the
// current key owner (the top layer, or the avatar) became the owner.
struct LayerStack {
    std::vector<int> ids;
    long long ownerSince = -1;
};

// Drops entries whose instance went without a handler (a game restart).
LayerStack& stack(gd::Game& g) {
    LayerStack& s = g.ext<LayerStack>();
    size_t before = s.ids.size();
    int oldTop = before ? s.ids.back() : 0;
    std::erase_if(s.ids, [&](int id) {
        gd::Instance* i = g.findAny(id);
        return !i || !i->alive();
    });
    if (s.ids.size() != before && (s.ids.empty() || s.ids.back() != oldTop)) s.ownerSince = g.frame();
    return s;
}

// Frame of the action states KeyCont last computed, or -1 without a KeyCont.
long long statesFrame(gd::Game& g) {
    KeyCont* k = key_cont(g);
    return k ? k->statesFrame : -1;
}

}  // namespace

struct LayerAccess {
    static void closeOnce(Layer& l) {
        if (l.layerClosed_) return;
        l.layerClosed_ = true;
        l.onLayerClose();
        gd::Game& g = l.game();
        LayerStack& s = stack(g);
        bool wasTop = !s.ids.empty() && s.ids.back() == l.id();
        std::erase(s.ids, l.id());
        // A layer this one was opened over wakes; one opened over this one holds nothing now.
        if (l.layerBelow) {
            if (gd::Instance* below = g.findAny(l.layerBelow); below && below->alive()) g.activateInstance(below->id());
            l.layerBelow = 0;
        }
        for (int id : s.ids)
            if (auto* above = dynamic_cast<Layer*>(g.findAny(id)); above && above->layerBelow == l.id())
                above->layerBelow = 0;
        if (wasTop) s.ownerSince = g.frame();
    }
};

void Layer::onCreate() {
    gd::Game& g = game();
    LayerStack& s = stack(g);
    s.ids.push_back(id());
    s.ownerSince = g.frame();
}

void Layer::onDestroy() { LayerAccess::closeOnce(*this); }

void Layer::onRoomEnd() {
    // Left behind with the room: that is a close too.
    if (!persistent) LayerAccess::closeOnce(*this);
}

bool Layer::hasInput() const {
    gd::Game& g = game();
    if (!active() || layerClosed_) return false;
    LayerStack& s = stack(g);
    return !s.ids.empty() && s.ids.back() == id() && statesFrame(g) > s.ownerSince;
}

gd::Instance* Layer::openOver(std::string_view kind, double x, double y) {
    gd::Game& g = game();
    if (!g.kind(kind)) return nullptr;
    gd::Instance* inst = g.create(kind, x, y);
    auto* over = dynamic_cast<Layer*>(inst);
    if (!over || !over->alive()) return inst;
    over->layerBelow = id();
    g.deactivateInstance(this);
    return inst;
}

std::vector<Layer*> layers_open(gd::Game& game) {
    std::vector<Layer*> out;
    for (int id : stack(game).ids)
        if (auto* l = dynamic_cast<Layer*>(game.findAny(id))) out.push_back(l);
    return out;
}

Layer* layer_top(gd::Game& game) {
    LayerStack& s = stack(game);
    return s.ids.empty() ? nullptr : dynamic_cast<Layer*>(game.findAny(s.ids.back()));
}

bool layer_is_open(gd::Game& game, const gd::Instance& inst) {
    const auto& ids = stack(game).ids;
    return std::find(ids.begin(), ids.end(), inst.id()) != ids.end();
}

bool layer_is_held(gd::Game& game, const gd::Instance& inst) {
    for (Layer* l : layers_open(game))
        if (l->layerBelow == inst.id()) return true;
    return false;
}

bool avatar_has_input(gd::Game& game) {
    LayerStack& s = stack(game);
    return s.ids.empty() && statesFrame(game) > s.ownerSince;
}

void layers_close_all(gd::Game& game) {
    std::vector<Layer*> open = layers_open(game);
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->close();
}

}  // namespace gloam

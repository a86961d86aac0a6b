#include <unordered_set>
#include <vector>

#include "core/Layer.h"
#include "platform/engine/game.h"
#include "player/KeepAliveList.h"
#include "player/Player.h"

namespace gloam {

namespace {

// The instances this culling suspended itself. Region waking wakes only these,
// so a menu that an overlay holds suspended stays so while its holder is open.
struct CullState {
    std::unordered_set<int> suspended;
    // The keep-alive kinds, looked up once (again only if kinds were registered since).
    std::vector<const gd::Kind*> keepAlive;
    size_t kindsSeen = 0;
};

// Overlays first, then the list, as they are woken.
const std::vector<const gd::Kind*>& keepAliveKinds(gd::Game& g, CullState& st) {
    if (st.kindsSeen != g.kinds().size()) {
        st.kindsSeen = g.kinds().size();
        st.keepAlive.clear();
        for (std::string_view k : kKeepAliveOverlays)
            if (const gd::Kind* kind = g.kind(k)) st.keepAlive.push_back(kind);
        for (std::string_view k : kKeepAliveList)
            if (const gd::Kind* kind = g.kind(k)) st.keepAlive.push_back(kind);
    }
    return st.keepAlive;
}

bool touches(const gd::Instance& i, const gd::Rect& r) {
    if (i.hasMask()) return i.bbox().overlaps(r);
    return r.contains(i.x, i.y);
}

// Wakes every instance of a kind except the layers another layer holds suspended.
// Costs what it wakes: only the kind's suspended instances are visited.
void wakeKind(gd::Game& g, const gd::Kind& kind) {
    for (gd::Instance* i : g.suspended(kind))
        if (!layer_is_held(g, *i)) g.activateInstance(i->id());
}

}  // namespace

void Player::scrPlayerOptimizeRegion() {
    gd::Game& g = game();
    gd::View& v = g.view(0);
    gd::Rect r{v.x - 50, v.y - 50, v.x + v.w + 50, v.y + v.h + 50};
    CullState& st = g.ext<CullState>();

    // 1. Suspend whatever lies wholly outside.
    for (const auto& up : g.instances()) {
        gd::Instance* i = up.get();
        // An open menu or overlay keeps running wherever the view has scrolled.
        if (i == this || !i->active() || touches(*i, r) || layer_is_open(g, *i)) continue;
        g.deactivateInstance(i);
        st.suspended.insert(i->id());
    }
    // 2. Wake what came back inside.
    for (auto it = st.suspended.begin(); it != st.suspended.end();) {
        gd::Instance* i = g.findAny(*it);
        if (!i || i->active()) {
            it = st.suspended.erase(it);
        } else if (touches(*i, r)) {
            g.activateInstance(*it);
            it = st.suspended.erase(it);
        } else {
            ++it;
        }
    }
    // 3. The keep-alive kinds, wherever they stand.
    // A layer held under another one (the player's menu under the manual) stays held.
    for (const gd::Kind* k : keepAliveKinds(g, st)) wakeKind(g, *k);
}

}  // namespace gloam

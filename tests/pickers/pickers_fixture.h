#pragma once
// The avatar in a test room with the pickers registered, and key taps that
// reach a layer: a press applied in frame f is read by a layer in frame f+1.
#include <string>

#include "core/Layer.h"
#include "tests/player/avatar_fixture.h"

namespace pickers_test {

using namespace gloam;

class pickers : public avatar_test::playerAvatar {
protected:
    void SetUp() override { enter(nullptr, 200, 200); }

    // Presses a key in the next frame and runs until a layer has read it.
    void tap(const std::string& key) {
        t.press(key);
        t.run(2);
    }
    // Sounds of that name played since the mark.
    int sounds(const std::string& name) const {
        int n = 0;
        for (size_t i = soundMark; i < g.soundLog().size(); ++i)
            if (g.soundLog()[i].op == gd::SoundEvent::Play && g.soundLog()[i].name == name) ++n;
        return n;
    }
    void markSounds() { soundMark = g.soundLog().size(); }
    template <class T>
    T* open() {
        return dynamic_cast<T*>(g.first<T>());
    }

    size_t soundMark = 0;
};

}  // namespace pickers_test

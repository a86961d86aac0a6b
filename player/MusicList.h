#pragma once
// The music-list overlay: one row per music track, scrolled with up and down.
#include <string>

#include "core/Layer.h"

namespace gloam {

class MusicList : public Layer {
public:
    int n = 0;  // rows drawn so far in this drawing

    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
};

// One row of the list, below the rows already drawn in this drawing.
void add_music_list(MusicList& self, const std::string& name);

}  // namespace gloam

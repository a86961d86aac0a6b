#pragma once
// Save points and the save dialog they open.
#include <string>

#include "core/Interactible.h"
#include "core/Layer.h"

namespace gloam {

class obj_save_point : public Interactible {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<obj_save_point>& b);
    int save_id = 0;
    std::string place;

    void onCreate() override;
    void onUser(int n) override;  // 0: interact
};

// A layer: it reads only presses that begin after it opened, never the one that opened it.
class obj_save_dialog : public Layer {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<obj_save_dialog>& b);
    std::string place;
    int save_id = 0;
    std::string AU, placedisplay, level, minutes, seconds;
    double time = 0;
    int select = 0;  // 0 Save, 1 Return, 3 saved
    gd::Colour c_select = gd::kWhite;

    void onCreate() override;
    void onStep() override;
    void onDrawGui() override;
    // The two texts of the play time: "--" for a record with none.
    static void playTimeTexts(double seconds, std::string& minutes, std::string& secs);
    // The right-hand time text: minutes ":" two digits, at most 9 characters.
    std::string timeText() const;

private:
    void closeDialog();
};

}  // namespace gloam

#pragma once
// The colour names the [c:] tag understands, with their blue-green-red values.
#include <array>
#include <string_view>

#include "platform/engine/types.h"

namespace gloam {

struct TextColourName {
    std::string_view name;
    gd::Colour value;
};

inline constexpr std::array<TextColourName, 8> kTextColours{{
    {"c_red", gd::makeColour(255, 0, 0)},
    {"c_white", gd::makeColour(255, 255, 255)},
    {"c_yellow", gd::makeColour(255, 255, 0)},
    {"c_green", gd::makeColour(0, 128, 0)},
    {"c_orange", gd::makeColour(255, 160, 64)},
    {"c_blue", gd::makeColour(0, 0, 255)},
    {"c_lime", gd::makeColour(0, 255, 0)},
    {"c_purple", gd::makeColour(128, 0, 128)},
}};

// nullptr for a name outside the table.
inline const gd::Colour* text_colour(std::string_view name) {
    for (const auto& c : kTextColours)
        if (c.name == name) return &c.value;
    return nullptr;
}

}  // namespace gloam

#pragma once
// The texts that talkers and passages carry themselves rather than get from their
// room (data/world/builtin_texts.json): by kind and field, one entry a page.
#include <string>
#include <string_view>
#include <vector>

namespace gd {
class Game;
}

namespace gloam {

constexpr int kBuiltinTextRows = 63;

// Reads the table; throws naming the file and row (a wrong count included).
void load_builtin_texts(gd::Game& game);
// The pages of a kind's field; a kind or field without a row is a fault of the build.
const std::vector<std::string>& builtin_pages(gd::Game& game, std::string_view kind, std::string_view field);
// The first page.
const std::string& builtin_text(gd::Game& game, std::string_view kind, std::string_view field);

}  // namespace gloam

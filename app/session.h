#pragma once
// Starts the embedded service in-process when no server address is configured,
// and stops it when the game goes.
#include <memory>

namespace gd {
class Game;
class Session {
public:
    explicit Session(Game& game);
    ~Session();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
}  // namespace gd

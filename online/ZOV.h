#pragma once
// The service host and the screens around the connection: the connect step,
// the disconnect screen and the update screen.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

constexpr int kZovObject = 195;
constexpr int kZovClientVersion = 160;

// The persistent host: configures the client, pumps it every frame, runs the version gate.
class ZOV : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
    void onDrawEnd() override;
    void onGameEnd() override;
};

// The connect step in room_zov_connect: connects, then goes to the login room.
class CrashController : public gd::Instance {
public:
    double textAlpha = 1.5;
    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDrawGui() override;
};

// The screen after a lost connection; a key ends the game.
class Disconnect : public gd::Instance {
public:
    std::string address;  // the service that was lost or never reached
    void onCreate() override;
    void onStep() override;
    void onDraw() override;
    void onDrawGui() override;
};

// The screen for an outdated client.
class Updater : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
    void onDrawGui() override;
};

// The connection-lost hook.
void zov_connectionlost(gd::Game& game);
// The trusted-transaction result hook.
void zov_transaction(gd::Game& game, const gd::Value& id, const gd::Value& success, const gd::Value& result);

void register_zov(gd::Game& game);

}  // namespace gloam

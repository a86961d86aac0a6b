#pragma once
// The rich-presence client as the game calls it. Until a real presence
// component exists these only keep the fields set, so nothing is sent anywhere.
#include <cstdint>
#include <string>

#include "platform/engine/game.h"

struct PresenceFields {
    std::string appId;  // as given to presence_init
    std::string details, state, smallImage, smallText, largeImage, largeText;
    std::int64_t startTime = 0;
    int updates = 0;
    int inits = 0;
};

// Starting again (every title entry does) keeps the fields; the client ignores a repeat.
void presence_init(gd::Game& game, const std::string& applicationId);
void presence_set_large_image(gd::Game& game, const std::string& key);
void presence_set_large_text(gd::Game& game, const std::string& text);

void presence_set_details(gd::Game& game, const std::string& text);
void presence_set_state(gd::Game& game, const std::string& text);
void presence_set_small_image(gd::Game& game, const std::string& key);
void presence_set_small_text(gd::Game& game, const std::string& text);
void presence_set_start_time(gd::Game& game, std::int64_t t);
void presence_update(gd::Game& game);
void presence_clear(gd::Game& game);
void presence_renew(gd::Game& game);
void presence_shutdown(gd::Game& game);
const PresenceFields& presence_fields(gd::Game& game);

#pragma once
// The rich-presence client as the game calls it. The fields set are kept here (the
// record the game wrote); presence_update hands them to the connection to the chat
// client, which runs on its own thread. Calls before presence_init, after
// presence_shutdown and a repeated presence_init send nothing and raise nothing.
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

// Starts the connection with the application id; an empty id (none configured) starts
// nothing. Starting again (every title entry does) keeps the fields and the connection.
void presence_init(gd::Game& game, const std::string& applicationId);
void presence_set_large_image(gd::Game& game, const std::string& key);
void presence_set_large_text(gd::Game& game, const std::string& text);

void presence_set_details(gd::Game& game, const std::string& text);
void presence_set_state(gd::Game& game, const std::string& text);
void presence_set_small_image(gd::Game& game, const std::string& key);
void presence_set_small_text(gd::Game& game, const std::string& text);
void presence_set_start_time(gd::Game& game, std::int64_t t);
// Sends the fields set so far (the newest state only, and nothing when it did not change).
void presence_update(gd::Game& game);
// Empties every field; the next update clears the presence shown.
void presence_clear(gd::Game& game);
// Nothing to do: the connection renews itself whenever the chat client comes back.
void presence_renew(gd::Game& game);
// Sends what waits, says goodbye and closes (waiting at most a second); later calls do nothing.
void presence_shutdown(gd::Game& game);
const PresenceFields& presence_fields(gd::Game& game);

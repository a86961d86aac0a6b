// Feeds arbitrary frames to the decoder the server runs on every client message, and to
// the event decoders the client runs on every server frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "events.h"
#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view frame(reinterpret_cast<const char*>(data), size);
    gd::service::Limits limits;
    limits.maxMessageBytes = 4096;
    auto result = gd::service::decodeClientMessage(frame, limits);
    if (auto* d = std::get_if<gd::service::Decoded>(&result)) {
        // What the server reads from a decoded message must be there with its checked type.
        if (d->type == gd::service::msg::P2P && d->body["args"].size() > limits.maxArgs) __builtin_trap();
        if (d->type == gd::service::msg::Set)
            for (auto it = d->body["vals"].begin(); it != d->body["vals"].end(); ++it)
                if (!gd::service::fromJson(it.value())) __builtin_trap();
    }
    gd::service::containsBadWord(frame, {"word", "x"});
    // What the client reads from the server is outside input for it.
    auto j = nlohmann::json::parse(frame.begin(), frame.end(), nullptr, false);
    if (!j.is_discarded()) {
        namespace s = gd::service;
        (void)s::decodeError(j), (void)s::decodeJoin(j), (void)s::decodeLeave(j), (void)s::decodeVals(j);
        (void)s::decodeP2P(j), (void)s::decodeChat(j), (void)s::decodeSession(j), (void)s::decodeSessions(j);
        (void)s::decodeGameStore(j), (void)s::decodeBanned(j), (void)s::decodeStore(j), (void)s::decodeSessionList(j);
    }
    return 0;
}

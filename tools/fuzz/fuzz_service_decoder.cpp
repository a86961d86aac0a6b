// Feeds arbitrary frames to the decoder the server runs on every client message.
#include <cstddef>
#include <cstdint>
#include <string_view>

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
    return 0;
}

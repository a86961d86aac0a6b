// Feeds arbitrary bytes, read as the chat client's frames, to what the presence client
// runs on everything its socket delivers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/presence/ipc_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gd::presence;
    std::size_t at = 0;
    while (size - at >= kHeaderSize) {
        std::array<unsigned char, kHeaderSize> head;
        std::memcpy(head.data(), data + at, kHeaderSize);
        at += kHeaderSize;
        const auto h = decode_header(head);
        if (!h) break;  // the connection closes
        if (h->length > kMaxPayload) __builtin_trap();
        const std::size_t n = std::min<std::size_t>(h->length, size - at);
        const Reply r = classify(h->op, std::string_view(reinterpret_cast<const char*>(data + at), n));
        at += n;
        if (r == Reply::Bad || r == Reply::Close) break;
    }
    return 0;
}

/*
 * Recognises and decodes the binary header that may precede a connection's own bytes.
 * proxyHeaderLength sizes it from the first 16 bytes, then parseProxyHeader takes the complete
 * header and yields either a local marker or the source address as text.
 */
#include "proxy_protocol.h"

#include <arpa/inet.h>

#include <cstring>

namespace gd::server {

namespace {
const unsigned char kSignature[12] = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
}

std::size_t proxyHeaderLength(const unsigned char* first) {
    if (std::memcmp(first, kSignature, sizeof kSignature) != 0 || (first[12] >> 4) != 2) return 0;
    // Bytes 14 and 15 are the big-endian length of what follows the fixed part: 0x00, 0x0C gives
    // 16 + 12 = 28.
    std::size_t total = kProxyFixedBytes + (static_cast<std::size_t>(first[14]) << 8 | first[15]);
    return total <= kProxyMaxBytes ? total : 0;
}

std::optional<ProxyHeader> parseProxyHeader(const unsigned char* data, std::size_t size) {
    // The size test must come first, since proxyHeaderLength reads 16 bytes unconditionally.
    if (size < kProxyFixedBytes || proxyHeaderLength(data) != size) return std::nullopt;
    int command = data[12] & 0x0F;
    ProxyHeader h;
    if (command == 0) {
        h.local = true;
        return h;
    }
    if (command != 1) return std::nullopt;
    const unsigned char* body = data + kProxyFixedBytes;
    std::size_t len = size - kProxyFixedBytes;
    char text[INET6_ADDRSTRLEN] = {};
    switch (data[13]) {
    case 0x11:   // TCP over IPv4: source, destination, ports
        // Two 4-byte addresses and two 2-byte ports make 12; a longer body passes, and its extra
        // bytes are ignored.
        if (len < 12 || !inet_ntop(AF_INET, body, text, sizeof text)) return std::nullopt;
        break;
    case 0x21:   // TCP over IPv6
        if (len < 36 || !inet_ntop(AF_INET6, body, text, sizeof text)) return std::nullopt;
        break;
    default:
        return std::nullopt;   // UDP, UNIX sockets or unknown: not a client of ours
    }
    h.address = text;
    return h;
}

}  // namespace gd::server

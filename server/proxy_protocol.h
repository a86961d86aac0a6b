#pragma once
// The PROXY protocol (version 2) a balancer in front of the nodes sends first on each
// connection, so a node sees the client's address rather than the balancer's. Read only from
// the addresses given as trusted proxies.
#include <cstddef>
#include <optional>
#include <string>

namespace gd::server {

inline constexpr std::size_t kProxyFixedBytes = 16;
inline constexpr std::size_t kProxyMaxBytes = 16 + 1024;   // addresses and a few TLVs

// The length of the whole header from its first 16 bytes; 0 when they are not a version 2
// header or it claims more than kProxyMaxBytes.
std::size_t proxyHeaderLength(const unsigned char* first);

struct ProxyHeader {
    bool local = false;    // the balancer's own connection (a health check): no client address
    std::string address;   // the client's, for a proxied TCP connection
};

// The whole header, exactly proxyHeaderLength bytes; nothing when it is malformed.
std::optional<ProxyHeader> parseProxyHeader(const unsigned char* data, std::size_t size);

}  // namespace gd::server

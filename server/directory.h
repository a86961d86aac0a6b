#pragma once
// What the nodes of one installation must agree on: who is logged in where. A node alone
// has the local directory, which agrees with itself (the server's own online map already
// refuses a second login there); with PostgreSQL the claims live in the database.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gd::server {

class Directory {
public:
    virtual ~Directory() = default;
    // Claims the account for this node, in one transaction: false while another live node
    // holds it. A holder whose node has not renewed its heartbeat for 5 s is stale and is
    // taken over; `tookOver` then says so, and the caller tells that node to drop the player.
    virtual bool claim(std::int64_t account, bool& tookOver) = 0;
    virtual void release(std::int64_t account) = 0;
    // A login attempt against `key` (a name and an address), counted across the nodes before
    // it is hashed: false, and not counted, when `perMinute` were made within the last minute.
    // A successful login takes its attempt back.
    virtual bool attempt(const std::string& key, int perMinute) = 0;
    virtual void undoAttempt(const std::string& key) = 0;
    // Holds a place in an address's registration count while the password hashes: nothing
    // when the accounts made from there and the places held on live nodes reach `max`.
    // Release it once the account is made (or not).
    virtual std::optional<std::int64_t> holdRegistration(const std::string& address, int max) = 0;
    virtual void releaseRegistration(std::int64_t hold) = 0;
    // Every second: renews this node's heartbeat and gives those of `mine` this node no
    // longer holds (taken over while it was away), which the caller drops.
    virtual std::vector<std::int64_t> heartbeat(const std::vector<std::int64_t>& mine) = 0;
};

class LocalDirectory final : public Directory {
public:
    bool claim(std::int64_t, bool& tookOver) override {
        tookOver = false;
        return true;
    }
    void release(std::int64_t) override {}
    bool attempt(const std::string&, int) override { return true; }   // the node's own window decides
    void undoAttempt(const std::string&) override {}
    std::optional<std::int64_t> holdRegistration(const std::string&, int) override { return 0; }
    void releaseRegistration(std::int64_t) override {}
    std::vector<std::int64_t> heartbeat(const std::vector<std::int64_t>&) override { return {}; }
};

}  // namespace gd::server

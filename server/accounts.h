#pragma once
// Account rules shared by the socket protocol, the /register page and the operator commands.
#include <cstdint>
#include <string>

namespace gd::server {

struct HashCost {
    unsigned long long ops = 2;              // Argon2id passes (libsodium "interactive")
    std::size_t memBytes = 64u * 1024 * 1024;
};

bool validUserName(const std::string& name);   // characters and length
bool validEmail(const std::string& email);
bool weakPassword(const std::string& password);
// Registration rules that need no database: 1 when they all pass, else the failing code.
int checkRegistrationForm(const std::string& name, const std::string& email, const std::string& password,
                          const std::string& password2);

std::string hashPassword(const std::string& password, const HashCost& cost);  // throws on failure
bool verifyPassword(const std::string& hash, const std::string& password);

// A fresh random resume token (hex) and the hash under which it is stored.
std::string newToken();
std::string tokenHash(const std::string& token);

}  // namespace gd::server

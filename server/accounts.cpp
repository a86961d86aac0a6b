/*
 * Holds the account rules that need no database: checks on the registration form, password hashing
 * and resume tokens. The form check runs the single checks in a fixed order and reports the first
 * failure. Hashing and tokens go through libsodium, and each of those functions initialises the
 * library first, so callers needn't prepare anything.
 */
#include "accounts.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "protocol.h"

namespace gd::server {
namespace {

constexpr std::size_t kNameMin = 4, kNameMax = 30, kPasswordMin = 6;

// Passwords refused as too easy to guess, beside runs of one character.
constexpr std::array<std::string_view, 20> kWeakPasswords = {
    "123456", "1234567", "12345678", "123456789", "1234567890", "password", "password1", "qwerty",
    "qwerty123", "abc123", "111111", "123123", "000000", "iloveyou", "admin123", "letmein",
    "contrasena", "654321", "abcdef", "qwertyuiop",
};

// sodium_init may be called repeatedly; it returns 1 when already initialised, so only a negative
// result is a failure.
void ensureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

}  // namespace

// Length is counted in bytes. The cast to unsigned char is needed because isalnum is undefined for
// negative values.
bool validUserName(const std::string& name) {
    if (name.size() < kNameMin || name.size() > kNameMax) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

bool validEmail(const std::string& email) {
    if (email.size() > 254) return false;
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    auto dot = email.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= email.size()) return false;
    return std::none_of(email.begin(), email.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
    });
}

// The list is in lower case, so the lowered copy catches "QWERTY" too. An empty password counts as
// weak, and password[0] is then never read.
bool weakPassword(const std::string& password) {
    std::string low = service::lowerAscii(password);
    if (std::find(kWeakPasswords.begin(), kWeakPasswords.end(), low) != kWeakPasswords.end()) return true;
    return std::all_of(password.begin(), password.end(), [&](char c) { return c == password[0]; });
}

// The order decides which code the user sees. A short name is tested on its own first, so BadName
// is left for names that are too long or hold other characters.
int checkRegistrationForm(const std::string& name, const std::string& email, const std::string& password,
                          const std::string& password2) {
    using namespace service::register_code;
    if (name.size() < kNameMin) return NameTooShort;
    if (!validUserName(name)) return BadName;
    if (!validEmail(email)) return BadEmail;
    if (password.size() < kPasswordMin) return PasswordTooShort;
    if (password != password2) return PasswordMismatch;
    if (weakPassword(password)) return WeakPassword;
    return Ok;
}

// The returned string holds the salt and the cost settings beside the hash, so nothing else need
// be stored to verify it. Hashing the same password twice gives different strings.
std::string hashPassword(const std::string& password, const HashCost& cost) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    // A configured cost below libsodium's minimum is raised to it, as the library would refuse the
    // call.
    auto ops = std::max<unsigned long long>(cost.ops, crypto_pwhash_OPSLIMIT_MIN);
    auto mem = std::max<std::size_t>(cost.memBytes, crypto_pwhash_MEMLIMIT_MIN);
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

// The cost is read from the stored string, so hashes made under earlier settings still verify. A
// malformed one gives false.
bool verifyPassword(const std::string& hash, const std::string& password) {
    ensureSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// 32 random bytes become 64 hex characters; the extra byte in the buffer is for the terminating
// zero.
std::string newToken() {
    ensureSodium();
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[2 * sizeof raw + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

// Without key or salt the same token gives the same hash every time, so a presented token can be
// matched against the stored value.
std::string tokenHash(const std::string& token) {
    ensureSodium();
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    char hex[2 * sizeof out + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

}  // namespace gd::server

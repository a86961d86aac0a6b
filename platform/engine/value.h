#pragma once
// A number or a text: what store reads, synced values, peer-message arguments,
// placed settings and global game values hold.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace gd {

class Value {
public:
    Value() : v_(0.0) {}
    Value(double d) : v_(d) {}
    Value(int i) : v_(static_cast<double>(i)) {}
    Value(long i) : v_(static_cast<double>(i)) {}
    Value(long long i) : v_(static_cast<double>(i)) {}
    Value(unsigned i) : v_(static_cast<double>(i)) {}
    Value(bool b) : v_(b ? 1.0 : 0.0) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}

    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return !isNumber(); }

    // Text converts to a number by its leading numeric part; non-numbers give 0.
    double num() const;
    long long integer() const { return static_cast<long long>(num()); }
    int i() const { return static_cast<int>(num()); }
    bool truthy() const { return isNumber() ? num() > 0.5 : !text().empty(); }
    // Numbers print without a trailing ".0" when whole.
    std::string str() const;
    // The stored text; empty for numbers.
    const std::string& text() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    std::variant<double, std::string> v_;
};

// Text helpers the game scripts use.
double toNumber(std::string_view s);          // 0 for non-numbers
std::string formatNumber(double d);           // "3", "2.5"
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// 1-based substring, as the game's scripts count characters (UTF-8 aware).
std::string substr1(std::string_view s, int index, int count);
int length(std::string_view s);               // number of code points
std::string repeat(std::string_view s, int n);
bool approxEqual(double a, double b);         // tolerance far below any game step
bool approxLE(double a, double b);

}  // namespace gd

/*
 * Converts between numbers and text for Value, and offers the text helpers around it. Value's
 * conversions rest on toNumber() and formatNumber(), and its comparison of numbers on
 * approxEqual(). Character positions are counted in UTF-8 code points, by skipping continuation
 * bytes.
 */
#include "value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gd {

double toNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // strtod needs a terminating zero, which a string_view does not promise.
    std::string buf(s.substr(i));
    if (buf.empty()) return 0;
    char* end = nullptr;
    double d = std::strtod(buf.c_str(), &end);
    // Text without a leading number gives 0, and so do "inf" and "nan", which strtod accepts.
    // "12abc" gives 12.
    if (end == buf.c_str() || !std::isfinite(d)) return 0;
    return d;
}

std::string formatNumber(double d) {
    if (!std::isfinite(d)) return "0";
    // Below 1e15 a whole double fits long long exactly.
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char b[32];
        std::snprintf(b, sizeof b, "%lld", static_cast<long long>(d));
        return b;
    }
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", d);  // two decimals, as the game prints reals
    std::string s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // 2.50 ends as "2.5". For 99.999, "100.00" loses zeros only down to the point, so "100"
    // remains.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

double Value::num() const {
    if (auto d = std::get_if<double>(&v_)) return *d;
    return toNumber(std::get<std::string>(v_));
}

std::string Value::str() const {
    if (auto d = std::get_if<double>(&v_)) return formatNumber(*d);
    return std::get<std::string>(v_);
}

const std::string& Value::text() const {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::string empty;
    if (auto s = std::get_if<std::string>(&v_)) return *s;
    return empty;
}

bool Value::operator==(const Value& o) const {
    if (isNumber() && o.isNumber()) return approxEqual(num(), o.num());
    if (isText() && o.isText()) return text() == o.text();
    // A number never equals a text, so 1 and "1" differ.
    return false;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

namespace {
// Byte offset of the code point with 0-based index cp (or s.size()).
size_t offsetOf(std::string_view s, int cp) {
    size_t i = 0;
    for (int n = 0; i < s.size() && n < cp; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}
}  // namespace

int length(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string substr1(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0) return "";
    // For "añb", index 2 and count 1 give byte offsets 1 and 3, so both bytes of "ñ" are taken.
    size_t a = offsetOf(s, index - 1);
    size_t b = offsetOf(s, index - 1 + count);
    return std::string(s.substr(a, b - a));
}

std::string repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

bool approxEqual(double a, double b) { return std::fabs(a - b) < 1e-6; }
bool approxLE(double a, double b) { return a < b + 1e-6; }

}  // namespace gd

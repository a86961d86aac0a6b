/*
 * Keeps an ini file in memory as text, by section and then key, and rewrites the whole file
 * whenever a key is written. open() replaces all earlier data and remembers the path that save()
 * uses later. The typed readers go through read(), which picks number or text from the default it
 * is given. Since only sections and keys are held, comment lines and the original order are lost
 * at the first save.
 */
#include "ini.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace gd {

namespace {
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
}  // namespace

void Ini::open(const std::string& path) {
    path_ = path;
    // Emptied before reading, so a file that can't be opened leaves no old keys behind. The path
    // is kept, and a later write can create the file.
    data_.clear();
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        // Only the first equals sign splits, so a=b=c gives key a with value b=c. A line without
        // one is skipped.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string v = trim(line.substr(eq + 1));
        // Quotes go after trimming, so spaces inside them survive. The size test keeps a lone
        // quote from counting as a pair.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // A key repeated in a section takes its last value.
        data_[section][trim(line.substr(0, eq))] = v;
    }
}

bool Ini::has(const std::string& section, const std::string& key) const {
    auto s = data_.find(section);
    return s != data_.end() && s->second.count(key);
}

Value Ini::read(const std::string& section, const std::string& key, const Value& dflt) const {
    if (!has(section, key)) return dflt;
    const std::string& raw = data_.at(section).at(key);
    // The stored text 12 comes back as a number for a numeric default and as text otherwise.
    if (dflt.isNumber()) return Value(toNumber(raw));
    return Value(raw);
}

double Ini::readReal(const std::string& section, const std::string& key, double dflt) const {
    return read(section, key, Value(dflt)).num();
}

std::string Ini::readString(const std::string& section, const std::string& key, const std::string& dflt) const {
    return read(section, key, Value(dflt)).str();
}

void Ini::write(const std::string& section, const std::string& key, const Value& v) {
    std::string s = v.str();
    // A value never spans lines, so a written file always reads back.
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    data_[section][key] = s;
    save();
}

bool Ini::save() const {
    if (path_.empty()) return false;
    std::error_code ec;
    auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string tmp = path_ + ".tmp";
    {
        // Written beside the real file, in a scope of its own so that the stream is closed before
        // the rename. A failure in here returns early and leaves the old file as it was.
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        for (const auto& [sec, keys] : data_) {
            out << "[" << sec << "]\n";
            for (const auto& [k, v] : keys) out << k << "=" << v << "\n";
            out << "\n";
        }
        if (!out) return false;
    }
    std::filesystem::rename(tmp, path_, ec);  // never leaves a half-written file
    return !ec;
}

}  // namespace gd

#pragma once
// A local ini file, read once and written back the moment a key changes.
#include <map>
#include <string>

#include "value.h"

namespace gd {

class Ini {
public:
    void open(const std::string& path);  // missing file: empty
    const std::string& path() const { return path_; }
    bool has(const std::string& section, const std::string& key) const;
    Value read(const std::string& section, const std::string& key, const Value& dflt) const;
    double readReal(const std::string& section, const std::string& key, double dflt) const;
    std::string readString(const std::string& section, const std::string& key, const std::string& dflt) const;
    void write(const std::string& section, const std::string& key, const Value& v);  // saved at once
    bool save() const;

private:
    std::string path_;
    std::map<std::string, std::map<std::string, std::string>> data_;
};

}  // namespace gd

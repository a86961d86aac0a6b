#pragma once
// JSON pieces both message directions build and read (events.cpp, messages.cpp); not
// part of the wire API.
#include <string>
#include <vector>

#include "events.h"

namespace gd::service::fields {

inline nlohmann::json valsJson(const ValMap& vals) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : vals) j[k] = toJson(v);
    return j;
}

inline nlohmann::json argsJson(const std::vector<Val>& args) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& v : args) a.push_back(toJson(v));
    return a;
}

// A text field; false when it is missing or not a text, never an exception.
inline bool readText(const nlohmann::json& b, const char* key, std::string& out) {
    auto it = b.find(key);
    if (it == b.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace gd::service::fields

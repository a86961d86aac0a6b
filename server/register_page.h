#pragma once
// The account registration page served at /register over HTTP on the game port.
#include <map>
#include <string>

namespace gd::server {

// Form fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> parseForm(const std::string& body);
// The page with the form; message (plain text, escaped here) shown above it when not empty.
std::string registerPage(const std::string& message, bool success);
// Short text for a registration result code, for the page.
std::string registerResultText(int code);

}  // namespace gd::server

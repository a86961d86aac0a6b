#pragma once
// The account registration page served at /register over HTTP on the game port.
#include <map>
#include <boost/beast/http/status.hpp>
#include <string>

namespace gd::server {

// Form fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> parseForm(const std::string& body);
// What the form keeps after a refused attempt (never the passwords).
struct RegisterForm {
    std::string name, email;
};
// The page with the form; message (plain text, escaped here) shown above it when not empty.
std::string registerPage(const std::string& message, bool success, const RegisterForm& kept = {});
// The HTTP status for a registration result: 200 when created, else a 4xx (5xx for our own failure).
boost::beast::http::status registerStatus(int code);
// Short text for a registration result code, for the page.
std::string registerResultText(int code);

}  // namespace gd::server

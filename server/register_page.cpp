/*
 * Turns a posted form body into decoded fields, and a registration result code into a message, an
 * HTTP status and the HTML page. The functions work on their arguments and constant tables alone,
 * so they share no mutable state and need no call order. Text stays plain until registerPage
 * escapes it while building the markup; escaping it earlier would show entities to the user.
 */
#include "register_page.h"

#include <cctype>

#include "protocol.h"

namespace gd::server {
namespace {

// Goes through the input once and writes to a separate string, so the ampersand of an entity just
// written is not escaped again. Both quote characters are covered because the result also lands
// inside quoted attribute values.
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Decodes one name or value, not a whole body: a decoded %26 or %3D would otherwise look like a
// separator. A percent sign without two hex digits after it is kept literally, so "%41+5%" becomes
// "A 5%".
std::string urlDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            // The digit checks above guarantee that stoi finds a number and does not throw. The
            // loop's own increment skips the percent sign, and the extra 2 skips the digits.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += s[i];
    }
    return out;
}

// The page's own texts for each result, indexed by code.
struct ResultText {
    int code;
    const char* text;
};
// Searched linearly by code, so the order of rows does not matter; a code without a row gets the
// numbered fallback in registerResultText.
constexpr ResultText kResultTexts[] = {
    {service::register_code::Ok, "Account created. You can log in from the game now."},
    {service::register_code::PasswordMismatch, "The passwords do not match."},
    {service::register_code::BadEmail, "The e-mail address is not valid."},
    {service::register_code::NameTaken, "That user name is taken."},
    {service::register_code::EmailTaken, "That e-mail address is taken."},
    {service::register_code::NameTooShort, "The user name needs at least 4 characters."},
    {service::register_code::PasswordTooShort, "The password needs at least 6 characters."},
    {service::register_code::BadName, "The user name may hold letters, digits, '_', '-' and '.' (at most 30)."},
    {service::register_code::TooManyPerAddress, "Too many accounts were registered from this address."},
    {service::register_code::WeakPassword, "That password is too easy to guess."},
};

}  // namespace

// Splits on the raw separators first and decodes each piece afterwards. For "a=1&b&a=2" the result
// is a = "2" and b = "": a later duplicate replaces the earlier one, and a name without an equals
// sign gets an empty value.
std::map<std::string, std::string> parseForm(const std::string& body) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    // With pos equal to the size, an empty body or a trailing ampersand gives one empty pair,
    // which is skipped. The last real pair sets pos to size + 1 and ends the loop.
    while (pos <= body.size()) {
        auto amp = body.find('&', pos);
        if (amp == std::string::npos) amp = body.size();
        std::string pair = body.substr(pos, amp - pos);
        auto eq = pair.find('=');
        if (!pair.empty()) {
            // Only the first equals sign separates, so "k=a=b" stores "a=b" under k.
            if (eq == std::string::npos) out[urlDecode(pair)] = "";
            else out[urlDecode(pair.substr(0, eq))] = urlDecode(pair.substr(eq + 1));
        }
        pos = amp + 1;
    }
    return out;
}

std::string registerResultText(int code) {
    for (const auto& r : kResultTexts)
        if (r.code == code) return r.text;
    return "Registration failed (code " + std::to_string(code) + ").";
}

boost::beast::http::status registerStatus(int code) {
    using boost::beast::http::status;
    namespace rc = service::register_code;
    switch (code) {
    case rc::Ok: return status::ok;
    case rc::NameTaken:
    case rc::EmailTaken: return status::conflict;
    case rc::TooManyPerAddress: return status::too_many_requests;
    // Zero is none of the named codes and reports a failure on the server's side; other codes not
    // listed here fall to 400 as the client's error.
    case 0: return status::internal_server_error;
    default: return status::bad_request;
    }
}

// Only the name and e-mail are filled in again, so the user has to retype both passwords after a
// refusal. The field names in the markup are the keys parseForm returns for the submitted form, so
// rename them together with the code that reads them.
std::string registerPage(const std::string& message, bool success, const RegisterForm& kept) {
    std::string html =
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Gloamdeep - Register</title><style>"
        "body{font-family:sans-serif;max-width:26em;margin:2em auto;padding:0 1em;background:#15131c;color:#eee}"
        "label{display:block;margin:.8em 0 .2em}input{width:100%;box-sizing:border-box;padding:.5em;font-size:1em}"
        "button{margin-top:1.2em;padding:.6em 1.4em;font-size:1em}"
        ".error{background:#5a1f24;padding:.6em}.ok{background:#1f5a2c;padding:.6em}"
        "</style></head><body><h1>Gloamdeep</h1>";
    // An empty message leaves the paragraph out, and success then has no effect.
    if (!message.empty())
        html += std::string("<p class=\"") + (success ? "ok" : "error") + "\">" + escapeHtml(message) + "</p>";
    html +=
        "<form method=\"post\" action=\"/register\">"
        "<label for=\"name\">User name</label><input id=\"name\" name=\"name\" maxlength=\"30\" required value=\"" +
        escapeHtml(kept.name) +
        "\"><label for=\"email\">E-mail</label><input id=\"email\" name=\"email\" type=\"email\" required value=\"" +
        escapeHtml(kept.email) +
        "\"><label for=\"password\">Password</label><input id=\"password\" name=\"password\" type=\"password\" required>"
        "<label for=\"password2\">Password again</label>"
        "<input id=\"password2\" name=\"password2\" type=\"password\" required>"
        "<button type=\"submit\">Register</button></form></body></html>";
    return html;
}

}  // namespace gd::server

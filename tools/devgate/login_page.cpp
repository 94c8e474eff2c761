/*
 * Serves the sign-in step of the launcher's PKCE flow. serve_login checks the query, then either
 * asks the SignInStore for a grant bound to the challenge or picks the access_denied error. It
 * then redirects to the launcher's loopback callback, or renders a page whose form makes the same
 * GET. The query is checked before anything is issued, so a malformed request gets 400 and no
 * grant.
 */
#include "login_page.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace qv::devgate {
namespace {

// The values travel into a URL and a page unescaped, so only the launcher's own forms pass:
// a decimal port and base64url texts.
bool is_port(const std::string& text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so the end check rejects "80x". The leading-zero
  // check rejects "080", which keeps one spelling per port. "0" and "65536" fail the range check.
  return ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 65535 &&
         !text.starts_with('0');
}

bool is_base64url(const std::string& text) {
  // The 128-character cap and the narrow alphabet keep state and challenge free of quotes,
  // ampersands and angle brackets before they are pasted into the page and the redirect.
  return !text.empty() && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// Only the account name goes through this escape. It comes from the options or the config file,
// not from the query.
std::string html_escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Answer {
  std::string name;  // "grant" or "error"
  std::string value;
};

// A form rather than a link, so the page has a real button; its GET carries the hidden fields
// in order: state first, then the grant or the error.
std::string page(const std::string& account, const std::string& port, const std::string& state,
                 const Answer& answer) {
  // Both answer kinds build the same two hidden fields; they differ only in the lead text and the
  // button label.
  const bool deny = answer.name == "error";
  const std::string lead = deny ? "This gate refuses every sign-in."
                                : "The Quarnvale launcher on this computer asks to sign in as " +
                                      html_escape(account) + ".";
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>Quarnvale sign-in</title><style>"
         "body{font-family:sans-serif;background:#14161a;color:#eee;display:grid;"
         "place-items:center;height:100vh;margin:0}"
         "button{background:#f2efe8;color:#14161a;border:0;padding:12px 32px;font-weight:bold}"
         "</style></head><body><main><h1>Quarnvale</h1><p>" +
         lead +
         "</p>"
         "<form method=\"get\" action=\"http://127.0.0.1:" +
         port +
         "/callback\">"
         "<input type=\"hidden\" name=\"state\" value=\"" +
         state +
         "\">"
         "<input type=\"hidden\" name=\"" +
         answer.name + "\" value=\"" + answer.value +
         "\">"
         "<button type=\"submit\" id=\"continue\">" +
         (deny ? "Return to the launcher" : "Sign in") + "</button></form></main></body></html>";
}

}  // namespace

void serve_login(const httplib::Request& req, httplib::Response& res, SignInStore& sign_ins,
                 const std::string& account, SignInMode mode) {
  const std::string port = req.get_param_value("port");
  const std::string state = req.get_param_value("state");
  const std::string challenge = req.get_param_value("challenge");
  if (!is_port(port) || !is_base64url(state) || !is_base64url(challenge)) {
    res.status = 400;
    res.set_content("expected /login?port=&state=&challenge=\n", "text/plain; charset=utf-8");
    return;
  }
  // The grant is issued before the mode is looked at, so a valid request holds a live grant
  // whether it gets the redirect or the page.
  const Answer answer = mode.deny ? Answer{"error", "access_denied"}
                                  : Answer{"grant", sign_ins.issue_grant(challenge)};
  res.set_header("Cache-Control", "no-store");
  if (mode.auto_approve) {
    return res.set_redirect("http://127.0.0.1:" + port + "/callback?state=" + state + "&" +
                            answer.name + "=" + answer.value);
  }
  res.set_content(page(account, port, state, answer), "text/html; charset=utf-8");
}

}  // namespace qv::devgate

#pragma once
// The sign-in page at GET /login?port=&state=&challenge=: it sends the browser back to the
// launcher's loopback callback with the state and a grant bound to the challenge.
#include <string>

#include "sign_in_store.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace qv::devgate {

struct SignInMode {
  bool auto_approve = false;  // redirect at once instead of showing the page
  bool deny = false;          // answer error=access_denied instead of a grant
};

// Answers a /login request: 400 for a malformed query, else the page (or the redirect).
void serve_login(const httplib::Request& req, httplib::Response& res, SignInStore& sign_ins,
                 const std::string& account, SignInMode mode);

}  // namespace qv::devgate

/*
 * Runs the devgate as a child process that writes its listening port to a file in a temporary
 * folder, then polls that file until the port shows up. output() joins the child's stdout and
 * stderr files. write_config replaces a config file in one rename. sign_in_directly runs the PKCE
 * exchange over plain HTTP and returns the session token.
 */
#include "devgate_process.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <thread>

#include "platform/crypto.h"

namespace qv::test {

// Reads the port file up to 200 times, 50 ms apart, about 10 s in all. A number counts only once
// its newline is there, so a half-written port is never parsed. If the child never writes the
// file, port_ stays 0.
DevGateProcess::DevGateProcess(std::vector<std::string> args) {
  std::vector<std::string> argv = {QV_DEVGATE_EXE, "--port-file", (dir_ / "port").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.argv = std::move(argv);
  options.stdout_file = dir_ / "stdout";
  options.stderr_file = dir_ / "stderr";
  child_ = std::make_unique<ChildProcess>(options);
  for (int i = 0; i < 200 && port_ == 0; ++i) {
    const std::string text = read_text(dir_ / "port");
    if (text != "<missing>" && text.ends_with('\n'))
      port_ = std::stoi(text);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string DevGateProcess::output() const {
  return read_text(dir_ / "stdout") + read_text(dir_ / "stderr");
}

// The JSON goes to "<path>.partial" first and is then renamed over the path, so a devgate that
// watches the file never reads a half-written config.
void DevGateProcess::write_config(const std::filesystem::path& path, const std::string& json) {
  const auto partial = path.string() + ".partial";
  write_text(partial, json);
  std::filesystem::rename(partial, path);
}

// The verifier is 32 random bytes in base64url, 43 characters long, and the challenge is
// base64url(SHA-256(verifier)). port=9 only names the callback in the redirect; nothing listens
// there. With --auto-approve, /login answers 302, and the grant is the rest of the Location after
// "grant=". Every failed step returns an empty string.
std::string sign_in_directly(const DevGateProcess& gate) {
  std::array<unsigned char, 32> bytes{};
  platform::random_bytes(bytes);
  const std::string verifier = platform::base64url(bytes);
  const std::string challenge =
      platform::base64url(platform::sha256(std::as_bytes(std::span(verifier))));
  httplib::Client client("127.0.0.1", gate.port());
  const auto login = client.Get("/login?port=9&state=s&challenge=" + challenge);
  if (!login || login->status != 302) return {};
  const std::string location = login->get_header_value("Location");
  const auto at = location.find("grant=");
  if (at == std::string::npos) return {};
  const std::string body =
      R"({"grant":")" + location.substr(at + 6) + R"(","verifier":")" + verifier + R"("})";
  const auto session = client.Post("/session", body, "application/json");
  if (!session || session->status != 200) return {};
  constexpr std::string_view kKey = R"("token":")";
  const auto start = session->body.find(kKey);
  if (start == std::string::npos) return {};
  const auto from = start + kKey.size();
  // The token runs from just after "token":" up to the next quote; if there is no closing quote,
  // the length wraps and substr takes the rest of the body.
  return session->body.substr(from, session->body.find('"', from) - from);
}

}  // namespace qv::test

// HTTPS against a server of the test's own: cpp-httplib's TLS server runs over OpenSSL, with a
// certificate made by the openssl tool, and neither is part of the Windows build.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets.h"
#include "http_fetch.h"
#include "platform/http_client.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using test_http::fetch;
using test_http::get;
using test_http::Received;

TEST(HttpAgent, TrustsOnlyTheRootCertificatesItWasGiven) {
  test::TempDir dir;
  const test::RunResult made = test::run_program(
      {.argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", (dir / "key.pem").string(),
                "-out", (dir / "cert.pem").string()},
       .env = {},
       .cwd = {},
       .stdout_file = {},
       .stderr_file = {}},
      std::chrono::seconds(30));
  ASSERT_EQ(made.exit_code, 0) << made.err;
  httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  server.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("hi", "text/plain");
  });
  // Binding first gives the real port before any request is made; a result of zero or less means
  // binding failed.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks until stop(). The stop and the join come before the assertions,
  // because an ASSERT that returns early would destroy a joinable thread.
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/hello";

  // The bundled root set cannot chain this self-signed certificate, so the request fails before
  // any status arrives.
  const HttpAgent public_agent(assets::ca_bundle());
  Received refused;
  auto public_roots = fetch(public_agent, get(url), refused);
  const std::string own_pem = test::read_text(dir / "cert.pem");
  // The certificate's own PEM text is the only root this agent trusts.
  const HttpAgent own_agent(
      std::span(reinterpret_cast<const unsigned char*>(own_pem.data()), own_pem.size()));
  Received trusted;
  auto own_root = fetch(own_agent, get(url), trusted);
  server.stop();
  serving.join();

  ASSERT_FALSE(public_roots);
  EXPECT_EQ(public_roots.error().stage, HttpFailure::Stage::NoResponse);
  ASSERT_TRUE(own_root) << own_root.error().error.message;
  EXPECT_EQ(trusted.body, "hi");
}

}  // namespace
}  // namespace qv::platform

/*
 * Registers the devgate's HTTP endpoints: /account, the record and archive routes of the game and
 * launcher releases, /login and /session. Every handler reads the publication through
 * PublicationSource::current() at request time, so config changes show up on the next request. The
 * token check uses the SignInStore that /session fills, and record sizes and digests come from
 * FileDigests.
 */
#include "routes.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

namespace qv::devgate {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr std::string_view kTarget = "windows-x86_64";
constexpr std::size_t kChunk = 64 * 1024;

void plain(Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// A missing target and any other target both count as "no release", so the handlers answer 404
// rather than 400.
bool right_target(const Request& req) {
  return req.has_param("target") && req.get_param_value("target") == kTarget;
}

bool authorised(const Request& req, const SignInStore& sign_ins) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // The scheme must be written exactly as "Bearer " with one space. Everything after it is looked
  // up as the token.
  return header.starts_with(kBearer) && sign_ins.knows_token(header.substr(kBearer.size()));
}

void send_record(Response& res, const PublishedRelease& release, FileDigests& digests) {
  const auto digest = digests.of(release.archive);
  if (!digest) return plain(res, 500, "the archive cannot be read");
  const json record = {{"version", release.version},
                       {"archive", release.name},
                       {"size", release.size.value_or(digest->size)},
                       {"sha256", release.sha256.value_or(digest->sha256)}};
  res.set_content(record.dump(), "application/json");
}

// Streams the file in chunks so that even a very large archive costs one buffer of memory. A
// `pause` before each chunk stands in for a slow link, so a download's progress can be watched
// and its first bytes keep the launcher waiting, as a distant gate does.
void send_file(Response& res, const std::filesystem::path& path, std::chrono::milliseconds pause) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    return plain(res, 500, "the archive cannot be read");
  }
  // Every copy of the provider lambda shares this descriptor, and it is closed only when the last
  // copy is destroyed.
  const std::shared_ptr<int> file(new int(fd), [](int* f) {
    ::close(*f);
    delete f;
  });
  res.set_content_provider(
      static_cast<std::size_t>(info.st_size), "application/octet-stream",
      [file, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::this_thread::sleep_for(pause);
        std::array<char, kChunk> buffer;
        const ssize_t n =
            ::pread(*file, buffer.data(), std::min(length, kChunk), static_cast<off_t>(offset));
        return n > 0 && sink.write(buffer.data(), static_cast<std::size_t>(n));
      });
}

using ReleaseField = std::optional<PublishedRelease> Publication::*;

// The record and archive endpoints of one release; `guarded` ones need a session token.
void add_release_routes(httplib::Server& server, const std::string& path, ReleaseField field,
                        bool guarded, PublicationSource& publication, FileDigests& digests,
                        SignInStore& sign_ins) {
  // The token is checked before the publication is read, so an unsigned request to /release gets
  // 401 even when nothing is published. The comma operator pairs each plain() response with a
  // nullopt return.
  const auto find = [=, &publication, &sign_ins](const Request& req,
                                                 Response& res) -> std::optional<PublishedRelease> {
    if (guarded && !authorised(req, sign_ins))
      return plain(res, 401, "sign in first"), std::nullopt;
    const auto current = publication.current();
    if (!right_target(req) || !((*current).*field)) {
      return plain(res, 404, "no release is published"), std::nullopt;
    }
    // Returns a copy of the release, so it stays valid after the shared snapshot is dropped.
    return (*current).*field;
  };
  server.Get(path, [find, &digests](const Request& req, Response& res) {
    if (const auto release = find(req, res)) send_record(res, *release, digests);
  });
  server.Get(path + "/archive", [find](const Request& req, Response& res) {
    if (const auto release = find(req, res)) {
      send_file(res, release->archive, release->chunk_pause);
    }
  });
}

void add_session_route(httplib::Server& server, SignInStore& sign_ins) {
  server.Post("/session", [&sign_ins](const Request& req, Response& res) {
    // With exceptions off, malformed JSON yields a discarded value. That value is not an object,
    // so it gets the same 400.
    const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object() || !body.contains("grant") || !body["grant"].is_string() ||
        !body.contains("verifier") || !body["verifier"].is_string()) {
      return plain(res, 400, "expected {\"grant\": ..., \"verifier\": ...}");
    }
    const auto token =
        sign_ins.exchange(body["grant"].get<std::string>(), body["verifier"].get<std::string>());
    if (!token) return plain(res, 400, "the grant is unknown, used, or the verifier is wrong");
    res.set_content(json{{"token", *token}}.dump(), "application/json");
  });
}

}  // namespace

void add_routes(httplib::Server& server, PublicationSource& publication, FileDigests& digests,
                SignInStore& sign_ins, SignInMode mode) {
  server.Get("/account", [&](const Request& req, Response& res) {
    if (!authorised(req, sign_ins)) return plain(res, 401, "sign in first");
    res.set_content(json{{"name", publication.current()->account}}.dump(), "application/json");
  });
  // The game's routes need a session token; the launcher's routes answer requests without one.
  add_release_routes(server, "/release", &Publication::game, true, publication, digests, sign_ins);
  add_release_routes(server, "/launcher", &Publication::launcher, false, publication, digests,
                     sign_ins);
  server.Get("/login", [&sign_ins, &publication, mode](const Request& req, Response& res) {
    serve_login(req, res, sign_ins, publication.current()->account, mode);
  });
  add_session_route(server, sign_ins);
}

}  // namespace qv::devgate

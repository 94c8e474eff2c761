/*
 * Builds a Publication from the JSON config file and keeps it current while the devgate runs.
 * load_publication parses the file, turns "game" and "launcher" into releases through
 * read_release, and converts any exception into an error text. PublicationSource guards the latest
 * reading with a mutex. On each current() call it stats the config and reloads only when the
 * file's identity, size or modification time has changed.
 */
#include "publication.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "demo_archive.h"

namespace qv::devgate {
namespace {

using nlohmann::json;

// A count that must not be negative: nlohmann would wrap -1 into a huge unsigned number.
std::uint64_t count_of(const json& value, const char* key) {
  // nlohmann stores a non-negative integer literal as unsigned, so "padding": 4000000 passes while
  // -1, 1.5 and "10" throw. An absent key counts as 0.
  if (!value.contains(key)) return 0;
  if (!value.at(key).is_number_unsigned()) {
    throw std::invalid_argument(std::string("\"") + key + "\" must be a whole number >= 0");
  }
  return value.at(key).get<std::uint64_t>();
}

std::filesystem::path archive_of(const json& value, const std::filesystem::path& base,
                                 const std::filesystem::path& demo_archive) {
  const std::uint64_t padding = count_of(value, "padding");
  // A relative "archive" is joined to the config's directory, while an absolute one replaces that
  // directory under std::filesystem's operator/.
  if (value.contains("archive")) {
    if (padding != 0) throw std::invalid_argument("\"padding\" pads the demo archive only");
    return base / value.at("archive").get<std::string>();
  }
  std::string error;
  // Also handles a release with no padding: for 0 the demo archive's own path comes back.
  auto padded = padded_demo_archive(demo_archive, padding, error);
  if (padded.empty()) throw std::runtime_error(error);
  return padded;
}

std::optional<PublishedRelease> read_release(const json& value, const std::filesystem::path& base,
                                             const std::filesystem::path& demo_archive) {
  if (value.is_null()) return std::nullopt;
  PublishedRelease release;
  // at() throws when "version" is missing and get throws when it is not text; load_publication
  // turns either into an error.
  release.version = value.at("version").get<std::string>();
  release.archive = archive_of(value, base, demo_archive);
  release.chunk_pause = std::chrono::milliseconds(count_of(value, "chunk_pause_ms"));
  // The default name is taken from the served file, so it can only be computed after archive_of
  // has chosen that file.
  release.name = value.value("name", release.archive.filename().string());
  if (value.contains("size")) release.size = value.at("size").get<std::uint64_t>();
  if (value.contains("sha256")) release.sha256 = value.at("sha256").get<std::string>();
  return release;
}

Publication read_publication(const json& root, const std::filesystem::path& base,
                             const std::filesystem::path& demo_archive,
                             const std::string& default_account) {
  if (!root.is_object()) throw std::invalid_argument("the config is not a JSON object");
  Publication publication;
  publication.account = root.value("account", default_account);
  // An absent key and a null value both leave the release empty, and the routes answer 404 for it.
  if (root.contains("game")) publication.game = read_release(root["game"], base, demo_archive);
  if (root.contains("launcher")) {
    publication.launcher = read_release(root["launcher"], base, demo_archive);
  }
  return publication;
}

bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::optional<Publication> load_publication(const std::filesystem::path& config,
                                            const std::filesystem::path& demo_archive,
                                            const std::string& default_account,
                                            std::string& error) {
  std::ifstream in(config);
  if (!in) {
    error = "cannot read " + config.string();
    return std::nullopt;
  }
  try {
    const json root = json::parse(in);
    // An empty parent, as for a bare "devgate.json", makes relative archives resolve against the
    // working directory.
    return read_publication(root, config.parent_path(), demo_archive, default_account);
  } catch (const std::exception& e) {
    error = config.string() + ": " + e.what();
    return std::nullopt;
  }
}

PublicationSource::PublicationSource(Publication fixed)
    : current_(std::make_shared<const Publication>(std::move(fixed))) {}

PublicationSource::PublicationSource(Publication initial, std::filesystem::path config,
                                     std::filesystem::path demo_archive,
                                     std::string default_account)
    : current_(std::make_shared<const Publication>(std::move(initial))),
      config_(std::move(config)),
      demo_archive_(std::move(demo_archive)),
      default_account_(std::move(default_account)) {
  ::stat(config_.c_str(), &seen_);
}

std::shared_ptr<const Publication> PublicationSource::current() {
  std::lock_guard lock(mutex_);
  struct stat now {};
  // When the config cannot be stat'ed, for example while it is missing, the current publication is
  // kept and seen_ is left unchanged.
  if (config_.empty() || ::stat(config_.c_str(), &now) != 0 || same_file_state(now, seen_)) {
    return current_;
  }
  // seen_ is updated before loading, so a broken file is reported once and not parsed again on
  // every request until it changes.
  seen_ = now;
  std::string error;
  if (auto publication = load_publication(config_, demo_archive_, default_account_, error)) {
    // Callers that already hold the old pointer keep their snapshot; the swap only affects later
    // calls.
    current_ = std::make_shared<const Publication>(std::move(*publication));
    std::fprintf(stderr, "devgate: publication reloaded from %s\n", config_.c_str());
  } else {
    std::fprintf(stderr, "devgate: keeping the previous publication: %s\n", error.c_str());
  }
  return current_;
}

}  // namespace qv::devgate

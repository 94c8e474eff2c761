#pragma once
// What the devgate publishes: the account name and at most one game and one launcher release.
// With a config file the publication follows that file, read again whenever it changes.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qv::devgate {

struct PublishedRelease {
  std::string version;
  std::filesystem::path archive;             // the file that is served
  std::string name;                          // the `archive` text of the record
  std::optional<std::uint64_t> size;         // announced instead of the file's own
  std::optional<std::string> sha256;         // announced instead of the file's own
  std::chrono::milliseconds chunk_pause{0};  // slept before each streamed chunk of the archive
};

struct Publication {
  std::string account;
  std::optional<PublishedRelease> game;
  std::optional<PublishedRelease> launcher;
};

// Reads a config file (format in --help); `demo_archive` stands in for a release without its own
// "archive". Does I/O; returns none with `error` set when the file is unreadable or malformed.
[[nodiscard]] std::optional<Publication> load_publication(const std::filesystem::path& config,
                                                          const std::filesystem::path& demo_archive,
                                                          const std::string& default_account,
                                                          std::string& error);

// The current publication, shared by the server's threads.
class PublicationSource {
 public:
  // Publishes `fixed` for good.
  explicit PublicationSource(Publication fixed);
  // Follows `config`; `initial` is its first reading.
  PublicationSource(Publication initial, std::filesystem::path config,
                    std::filesystem::path demo_archive, std::string default_account);

  // The publication as the config file now says (re-read when its identity or time changed).
  // Does I/O; any thread.
  [[nodiscard]] std::shared_ptr<const Publication> current();

 private:
  std::mutex mutex_;
  std::shared_ptr<const Publication> current_;
  std::filesystem::path config_;
  std::filesystem::path demo_archive_;
  std::string default_account_;
  struct stat seen_ {};
};

}  // namespace qv::devgate

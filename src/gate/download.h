#pragma once
// Verified downloads of release archives: the body streams to a file while it is hashed, and the
// download is accepted only when its length and SHA-256 match the release; a body that runs past
// the release's size is stopped there. Blocking; worker threads only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "gate/error.h"
#include "gate/gate_client.h"
#include "gate/records.h"
#include "gate/verified_writer.h"
#include "platform/file.h"

namespace qv {

struct DownloadTarget {
  std::filesystem::path path;
  platform::File file;
};

// Creates the data root (with parents) and creates or truncates data_root / archive.
[[nodiscard]] Result<DownloadTarget> create_download_file(const std::filesystem::path& data_root,
                                                          const std::string& archive);
// GET "/release/archive?target=" + TARGET with the bearer token into `file`.
[[nodiscard]] Result<void> download_release(const GateClient& gate, const std::string& token,
                                            const Release& release, platform::File& file,
                                            const ProgressCallback& progress);
// GET "/launcher/archive?target=" + TARGET without a token into `file`.
[[nodiscard]] Result<void> download_launcher(const GateClient& gate, const Release& release,
                                             platform::File& file,
                                             const ProgressCallback& progress);
// Appends two lowercase hexadecimal digits per byte to `out`.
void hex_lower(std::span<const unsigned char> bytes, std::string& out);

}  // namespace qv

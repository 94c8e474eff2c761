/*
 * Creates the file that a release archive is downloaded into, and fills it from the gate.
 * create_download_file rejects archive names that are empty, rooted or contain a ".." part, then
 * opens the file. Each download runs gate_get with a VerifiedWriter: every body piece goes through
 * the writer, and finish() gives the final verdict once the body has ended.
 */
#include "gate/download.h"

#include "platform/file_system.h"
#include "platform/os_string.h"
#include "platform/safe_name.h"

namespace qv {
namespace {

// The archive name comes from the gate; it must not steer the file outside the data root.
bool is_plain_relative(const std::filesystem::path& name) {
  // has_root_name catches forms such as "C:x" on Windows, which are not absolute but still name
  // another drive.
  if (name.empty() || name.is_absolute() || name.has_root_name() || name.has_root_directory()) {
    return false;
  }
  // Iterating yields each path element, so "a/../../x" is rejected at its first ".." part.
  for (const auto& part : name) {
    if (part == "..") return false;
  }
  return true;
}

// Streams the body into the file while hashing it; verifies length then digest.
Result<void> download(const GateClient& gate, const std::optional<std::string>& token,
                      std::string_view path, const Release& release, platform::File& file,
                      const ProgressCallback& progress) {
  VerifiedWriter writer(file, release, progress);
  const auto write_piece = [&](std::span<const std::byte> piece) { return writer.write(piece); };
  // The body is taken only for statuses that status_error accepts. For any other status the error
  // is built after gate_get returns.
  const auto wants_body = [](std::uint16_t status) { return status_error(status) == nullptr; };
  auto status = gate_get(gate, token, path, wants_body, write_piece);
  if (!status) return fail(std::move(status.error()));
  // The order is a transport failure first, then a rejected status, and only then the writer's own
  // checks.
  if (ErrorPtr error = status_error(*status)) return fail(std::move(error));
  return writer.finish();
}

}  // namespace

Result<DownloadTarget> create_download_file(const std::filesystem::path& data_root,
                                            const std::string& archive) {
  if (!is_plain_relative(archive) ||
      platform::judge_relative_name(archive) != platform::NameVerdict::Safe) {
    return fail(
        message_error("the archive name " + quoted_literal(archive) + " is not a plain file name"));
  }
  if (auto made = platform::create_directories(data_root); !made) {
    return fail(pass_on(std::move(made.error())));
  }
  // The name is UTF-8 text; a std::string would be taken byte for byte on Windows.
  std::filesystem::path path = data_root / platform::path_from_os(archive);
  // An existing file is truncated, so a retried download starts from an empty file.
  auto file = platform::File::create(path);
  if (!file) return fail(pass_on(std::move(file.error())));
  return DownloadTarget{std::move(path), std::move(*file)};
}

Result<void> download_release(const GateClient& gate, const std::string& token,
                              const Release& release, platform::File& file,
                              const ProgressCallback& progress) {
  return download(gate, token, "/release/archive?target=" + std::string(TARGET), release, file,
                  progress);
}

Result<void> download_launcher(const GateClient& gate, const Release& release, platform::File& file,
                               const ProgressCallback& progress) {
  // No token is passed here, unlike download_release.
  return download(gate, std::nullopt, "/launcher/archive?target=" + std::string(TARGET), release,
                  file, progress);
}

void hex_lower(std::span<const unsigned char> bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Reserves room for what is already in out plus two characters per byte.
  out.reserve(out.size() + 2 * bytes.size());
  for (const unsigned char b : bytes) {
    // The high nibble comes first. For example, byte 0xA7 gives kDigits[10] 'a' and then
    // kDigits[7] '7', so "a7".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
}

}  // namespace qv

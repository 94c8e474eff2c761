#include "support/stand_in.h"

#include <sstream>

#include "support/temp_dir.h"

namespace qv::test {

void install_stand_in(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(QV_STAND_IN_EXE, path,
                             std::filesystem::copy_options::overwrite_existing);
}

std::optional<StandInRecord> stand_in_record(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder / "record")) return std::nullopt;
  std::istringstream lines(read_text(folder / "record"));
  StandInRecord record;
  std::getline(lines, record.arguments);
  std::getline(lines, record.program);
  // A record with too few lines leaves the later fields empty rather than failing.
  std::getline(lines, record.working_directory);
  std::getline(lines, record.data_dir);
  return record;
}

}  // namespace qv::test

#pragma once
// Test bodies whose bytes differ from one position to the next, so a piece that is lost, doubled
// or moved shows up in a comparison.
#include <cstddef>
#include <random>
#include <string>

namespace qv::test {

// `size` bytes of a fixed sequence that covers every byte value and does not repeat with a short
// period. Pure.
inline std::string pattern(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return body;
}

// `size` bytes that no compressor can shrink, the same in every run, so that an archive holding
// them is at least as large. Pure.
inline std::string incompressible(std::size_t size) {
  std::mt19937 bits(20240601);
  std::string body(size, '\0');
  for (char& c : body) c = static_cast<char>(bits() & 0xFF);
  return body;
}

}  // namespace qv::test

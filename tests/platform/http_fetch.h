/*
 * Wraps HttpAgent::send for the tests. fetch passes two callbacks: one records each status and
 * answers whether the body should be read; the other appends each body piece and notes the largest
 * piece. fetch then returns send's own result. get builds a request from a URL and at most one
 * header.
 */
#pragma once
// One request through the agent, recording what it delivered, for the HTTP client's tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace qv::platform::test_http {

// What one request delivered, in the order the agent delivered it.
struct Received {
  std::vector<std::uint16_t> statuses;
  std::string body;
  std::size_t largest_piece = 0;
  // Set when a piece arrives before any status has been recorded.
  bool body_before_status = false;
};

inline std::expected<std::uint16_t, HttpFailure> fetch(const HttpAgent& agent,
                                                       const HttpRequest& request, Received& got,
                                                       bool read_body = true,
                                                       std::size_t stop_after = SIZE_MAX) {
  return agent.send(
      request,
      [&](std::uint16_t status) {
        got.statuses.push_back(status);
        return read_body;
      },
      [&](std::span<const std::byte> piece) {
        if (got.statuses.empty()) got.body_before_status = true;
        got.largest_piece = std::max(got.largest_piece, piece.size());
        got.body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        // Keeps going while the body is shorter than stop_after: with the SIZE_MAX default it
        // never stops, and with 1 it stops after the first non-empty piece.
        return got.body.size() < stop_after;
      });
}

inline HttpRequest get(std::string url,
                       std::optional<std::pair<std::string, std::string>> header = {}) {
  HttpRequest request;
  request.url = std::move(url);
  request.header = std::move(header);
  return request;
}

}  // namespace qv::platform::test_http

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/uri.h"

namespace qv::platform {
namespace {

// libcurl parses absolute URLs only; resolving every target against this base lets it take the
// origin form ("/cb?x=1") and any other relative reference, while an absolute target replaces
// the base whole. The base never shows: only the query is read back.
constexpr const char* kBase = "http://127.0.0.1";

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 3986's unreserved, gen-delims and sub-delims characters: every byte a URI may hold
// besides the "%" of an escape.
bool is_uri_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// The index of the first byte that RFC 3986 allows nowhere in a URI, of a "%" that does not
// start an escape, or of a second "#"; npos when there is none. libcurl lets such bytes through
// (it escapes a space, keeps "|", "{" or a stray "%" as they are and stops at a NUL), so they are
// refused before it sees the text.
std::size_t first_invalid(std::string_view text) {
  bool in_fragment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#') {
      if (in_fragment) return i;
      in_fragment = true;
    } else if (text[i] == '%') {
      if (i + 2 >= text.size() || !is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2])) {
        return i;
      }
      i += 2;
    } else if (!is_uri_char(text[i])) {
      return i;
    }
  }
  return std::string_view::npos;
}

UriError invalid_at(std::size_t position) {
  UriError error;
  error.message =
      "the address is not a valid URI (at character " + std::to_string(position + 1) + ")";
  error.detail = "UriError { position: " + std::to_string(position) + " }";
  return error;
}

UriError refused_by_curl(CURLUcode code) {
  const std::string why = curl_url_strerror(code);
  UriError error;
  error.message = "the address is not a valid URI (" + why + ")";
  error.detail =
      "UriError { code: " + std::to_string(static_cast<int>(code)) + ", message: \"" + why + "\" }";
  return error;
}

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

Expected<Uri, UriError> parse_uri(std::string_view text) {
  if (const auto bad = first_invalid(text); bad != std::string_view::npos) {
    return std::unexpected(invalid_at(bad));
  }
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return std::unexpected(refused_by_curl(CURLUE_OUT_OF_MEMORY));
  if (const auto set = curl_url_set(url.get(), CURLUPART_URL, kBase, 0); set != CURLUE_OK) {
    return std::unexpected(refused_by_curl(set));
  }
  // Any scheme is taken, as RFC 3986 does, so the answer does not hang on which protocols this
  // build of libcurl was made with. No flag decodes or re-encodes: the query stays as sent.
  const std::string target(text);
  if (const auto set =
          curl_url_set(url.get(), CURLUPART_URL, target.c_str(), CURLU_NON_SUPPORT_SCHEME);
      set != CURLUE_OK) {
    return std::unexpected(refused_by_curl(set));
  }
  char* raw = nullptr;
  const auto got = curl_url_get(url.get(), CURLUPART_QUERY, &raw, 0);
  const std::unique_ptr<char, TextFree> query(raw);
  Uri uri;
  if (got == CURLUE_OK) {
    uri.query.emplace(query.get());
  } else if (got != CURLUE_NO_QUERY) {
    return std::unexpected(refused_by_curl(got));
  }
  return uri;
}

}  // namespace qv::platform

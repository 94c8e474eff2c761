#include <curl/curl.h>

#include <algorithm>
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

// RFC 3986's scheme: a letter, then letters, digits, "+", "-" or ".".
bool is_scheme(std::string_view text) {
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !is_alpha(text[0])) return false;
  return std::ranges::all_of(text, [&](char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// The text without the digits of its authority's port. RFC 3986 allows any run of digits there,
// libcurl none above 65535; the port is never read, so dropping it only keeps libcurl from
// refusing a valid URI. A port of other bytes is left for libcurl to refuse.
std::string without_port_digits(std::string_view text, std::size_t authority_start) {
  const auto authority_end = std::min(text.find_first_of("/?#", authority_start), text.size());
  const auto authority = text.substr(authority_start, authority_end - authority_start);
  const auto at = authority.rfind('@');
  const auto host_start = at == std::string_view::npos ? 0 : at + 1;
  // An IP literal holds colons of its own; the port's colon comes after its "]".
  const auto host_end =
      authority.substr(host_start).starts_with('[') ? authority.find(']', host_start) : host_start;
  const auto colon =
      host_end == std::string_view::npos ? std::string_view::npos : authority.find(':', host_end);
  if (colon == std::string_view::npos) return std::string(text);
  const auto port = authority.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string_view::npos) return std::string(text);
  std::string kept(text.substr(0, authority_start + colon + 1));
  kept += text.substr(authority_end);
  return kept;
}

UriError invalid_at(std::size_t position) {
  UriError error;
  error.message =
      "the address is not a valid URI (at character " + std::to_string(position + 1) + ")";
  error.detail = "UriError { position: " + std::to_string(position) + " }";
  return error;
}

// The reference libcurl is to resolve against the base, with the same query as the text.
// libcurl wants "//" after a scheme; a URI without it ("mailto:x?y", "urn:a:b?q") is handed over
// as the path it holds, which changes nothing after the path. Before any "/", "?" or "#", a colon
// ends a scheme or makes the text no URI at all.
Expected<std::string, UriError> reference_for_curl(std::string_view text) {
  const auto first_segment = text.substr(0, text.find_first_of("/?#"));
  if (const auto colon = first_segment.find(':'); colon != std::string_view::npos) {
    if (!is_scheme(first_segment.substr(0, colon))) return std::unexpected(invalid_at(colon));
    const auto rest = text.substr(colon + 1);
    if (rest.starts_with("//")) return without_port_digits(text, colon + 3);
    return (rest.starts_with('/') ? "" : "/") + std::string(rest);
  }
  if (text.starts_with("//")) return without_port_digits(text, 2);
  return std::string(text);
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
  const auto target = reference_for_curl(text);
  if (!target) return std::unexpected(target.error());
  if (const auto set =
          curl_url_set(url.get(), CURLUPART_URL, target->c_str(), CURLU_NON_SUPPORT_SCHEME);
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

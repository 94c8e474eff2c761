#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/http_client.h"

namespace qv::platform {
namespace {

constexpr std::size_t kPieceSize = 65536;
// libcurl of this version follows redirects without end by default; a loop would hold a worker
// for ever. Twenty is what browsers allow.
constexpr long kMaxRedirects = 20;
// A peer that vanished (the network dropped mid-download) sends no reset, and without a time-out
// the transfer would wait for ever: probes after this much silence, then at this interval, let
// the system declare the connection dead. A live peer answers them, however slow its gate is.
constexpr long kKeepAliveIdleSeconds = 30;
constexpr long kKeepAliveIntervalSeconds = 10;

// curl_global_init is not thread-safe in every build; the first agent does it, once.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      // Without the library nothing can be sent, and every request would fail obscurely.
      std::abort();
    }
  });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// A header line break would let a value (a token read from disk) add headers of its own.
bool is_safe_header_text(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// What one transfer has seen so far; curl's callbacks fill it in on the calling thread.
struct Transfer {
  CURL* easy = nullptr;
  const HttpAgent::StatusHandler* on_status = nullptr;
  const HttpAgent::BodySink* sink = nullptr;
  bool location_seen = false;   // the current response carries a Location
  bool redirected = false;      // a redirect arrived, which curl then tried to follow
  bool final_response = false;  // the status handler has been given the final status
  bool discarded = false;       // the status handler declined the body
  bool sink_stopped = false;
  std::uint16_t status = 0;
};

long response_code(CURL* easy) {
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// Interim answers (1xx) and redirects that curl is about to follow are not the response.
bool is_interim(long code, bool location_seen) {
  return code < 200 || (code >= 300 && code < 400 && code != 304 && location_seen);
}

// The final response's status is in: the caller decides whether its body is wanted. Returns
// false to abort the transfer, the body discarded unread.
bool accept_response(Transfer& t, long code) {
  t.final_response = true;
  t.status = static_cast<std::uint16_t>(code);
  if ((*t.on_status)(t.status)) return true;
  t.discarded = true;
  return false;
}

// Returns false to abort the transfer, which curl reports as a write error.
bool on_header_line(Transfer& t, std::string_view line) {
  if (t.final_response) return true;  // trailers
  if (starts_with_nocase(line, "HTTP/")) {
    t.location_seen = false;
    return true;
  }
  if (starts_with_nocase(line, "location:")) {
    t.location_seen = true;
    return true;
  }
  if (line != "\r\n" && line != "\n") return true;
  const long code = response_code(t.easy);
  if (is_interim(code, t.location_seen)) {
    t.redirected = t.redirected || code >= 300;
    return true;
  }
  return accept_response(t, code);
}

std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    return on_header_line(t, std::string_view(data, length)) ? length : 0;
  } catch (...) {
    t.sink_stopped = true;
    return 0;
  }
}

bool deliver(Transfer& t, std::span<const std::byte> body) {
  // A body without a header block, as HTTP/0.9 would send.
  if (!t.final_response && !accept_response(t, response_code(t.easy))) return false;
  while (!body.empty()) {
    const std::size_t n = std::min(body.size(), kPieceSize);
    if (!(*t.sink)(body.first(n))) {
      t.sink_stopped = true;
      return false;
    }
    body = body.subspan(n);
  }
  return true;
}

std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    return deliver(t, std::as_bytes(std::span(data, length))) ? length : 0;
  } catch (...) {
    t.sink_stopped = true;
    return 0;
  }
}

HttpError make_error(const std::string& url, CURLcode code, const char* detail_text) {
  std::string text = (detail_text && *detail_text) ? detail_text : curl_easy_strerror(code);
  std::string detail = "HttpError { code: " + std::to_string(static_cast<int>(code)) + ", url: \"" +
                       url + "\", message: \"" + text + "\" }";
  return HttpError{{url + ": " + text, std::move(detail)}};
}

HttpFailure failure(HttpFailure::Stage stage, HttpError error) {
  return HttpFailure{stage, std::move(error)};
}

}  // namespace

struct HttpAgent::Impl {
  std::span<const unsigned char> ca_bundle;

  [[nodiscard]] bool configure(CURL* easy, const HttpRequest& request, curl_slist* headers,
                               Transfer& transfer, char* error_buffer) const;
};

bool HttpAgent::Impl::configure(CURL* easy, const HttpRequest& request, curl_slist* headers,
                                Transfer& transfer, char* error_buffer) const {
  curl_blob roots{const_cast<unsigned char*>(ca_bundle.data()), ca_bundle.size(), CURL_BLOB_NOCOPY};
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_TCP_KEEPIDLE, kKeepAliveIdleSeconds);
  set(CURLOPT_TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
  set(CURLOPT_NOSIGNAL, 1L);  // several threads send at once; signals would hit any of them
  set(CURLOPT_BUFFERSIZE, static_cast<long>(kPieceSize));
  // Only the compiled-in roots count; the system's own store is left out on purpose.
  set(CURLOPT_CAINFO_BLOB, &roots);
  set(CURLOPT_PROXY_CAINFO_BLOB, &roots);
  // Only the built-in roots count. A TLS backend without a certificate folder (Schannel, on
  // Windows) has none to turn off and says so; that is not a failure.
  const auto clear_folder = [&](CURLoption option) {
    const CURLcode code = curl_easy_setopt(easy, option, static_cast<const char*>(nullptr));
    ok = ok && (code == CURLE_OK || code == CURLE_NOT_BUILT_IN);
  };
  clear_folder(CURLOPT_CAPATH);
  clear_folder(CURLOPT_PROXY_CAPATH);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's CONNECT answer is not the response
  set(CURLOPT_HEADERFUNCTION, &header_callback);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &write_callback);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_HTTPHEADER, headers);
  if (request.method == HttpRequest::Method::Post) {
    const std::string& body = request.json_body ? *request.json_body : std::string();
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  return ok;
}

HttpAgent::HttpAgent(std::span<const unsigned char> ca_bundle)
    : impl_(std::make_unique<Impl>(Impl{ca_bundle})) {
  init_curl_once();
}

HttpAgent::~HttpAgent() = default;

namespace {

// The caller's header, plus the content type of a JSON body; none when a text is unsafe.
std::optional<HeaderList> build_headers(const HttpRequest& request) {
  HeaderList list;
  const auto add = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) throw std::bad_alloc();
    (void)list.release();
    list.reset(next);
  };
  if (request.header) {
    const auto& [name, value] = *request.header;
    if (name.empty() || !is_safe_header_text(name) || !is_safe_header_text(value) ||
        name.find(':') != std::string::npos) {
      return std::nullopt;
    }
    add(name + ": " + value);
  }
  if (request.method == HttpRequest::Method::Post) {
    add("Content-Type: application/json; charset=utf-8");
  }
  return list;
}

// How curl ends a transfer whose redirect it will not follow: past the limit, to a scheme it is
// not allowed, or to an address that is not one.
bool is_redirect_refusal(CURLcode code) {
  return code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL ||
         code == CURLE_URL_MALFORMAT;
}

std::expected<std::uint16_t, HttpFailure> outcome(const HttpRequest& request, CURLcode code,
                                                  const Transfer& t, const char* error_text) {
  using Stage = HttpFailure::Stage;
  if (t.discarded) return t.status;
  if (t.sink_stopped)
    return std::unexpected(failure(Stage::SinkStopped, make_error(request.url, code, "")));
  if (code == CURLE_OK) return t.status;
  Stage stage = t.final_response ? Stage::Body : Stage::NoResponse;
  if (!t.final_response && t.redirected && is_redirect_refusal(code)) stage = Stage::Redirect;
  return std::unexpected(failure(stage, make_error(request.url, code, error_text)));
}

std::expected<std::uint16_t, HttpFailure> perform(const HttpRequest& request, CURL* easy,
                                                  Transfer& t, const char* error_text) {
  CURLcode code = curl_easy_perform(easy);
  if (code == CURLE_OK && !t.final_response) {
    // An empty body never reaches the write callback, and may end without a header block.
    t.final_response = true;
    t.status = static_cast<std::uint16_t>(response_code(easy));
    if (!(*t.on_status)(t.status)) t.discarded = true;
  }
  return outcome(request, code, t, error_text);
}

}  // namespace

std::expected<std::uint16_t, HttpFailure> HttpAgent::send(const HttpRequest& request,
                                                          const StatusHandler& on_status,
                                                          const BodySink& sink) const {
  using Stage = HttpFailure::Stage;
  try {
    std::optional<HeaderList> headers = build_headers(request);
    if (!headers) {
      return std::unexpected(failure(
          Stage::NoResponse, make_error(request.url, CURLE_BAD_FUNCTION_ARGUMENT,
                                        "the request header holds a line break or is malformed")));
    }
    Easy easy(curl_easy_init());
    if (!easy) {
      return std::unexpected(
          failure(Stage::NoResponse, make_error(request.url, CURLE_FAILED_INIT, "")));
    }
    Transfer transfer{easy.get(), &on_status, &sink};
    std::array<char, CURL_ERROR_SIZE> error_text{};
    if (!impl_->configure(easy.get(), request, headers->get(), transfer, error_text.data())) {
      return std::unexpected(failure(
          Stage::NoResponse, make_error(request.url, CURLE_FAILED_INIT, error_text.data())));
    }
    return perform(request, easy.get(), transfer, error_text.data());
  } catch (const std::exception& e) {
    return std::unexpected(
        failure(Stage::NoResponse, make_error(request.url, CURLE_OUT_OF_MEMORY, e.what())));
  }
}

}  // namespace qv::platform

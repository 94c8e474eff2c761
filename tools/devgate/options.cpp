/*
 * Turns the devgate's argument list into an Options value and holds its help text. parse_options
 * walks the arguments once. A name found in the flag table sets that bool member through its
 * pointer-to-member, and a name found in the value table consumes the next argument through its
 * setter. Any other name stops parsing with an error. Both tables are function-local statics built
 * on first use, and a repeated option simply overwrites the earlier value.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>

namespace qv::devgate {
namespace {

// Accepts 0 to 65535 with nothing after the digits: "8080" gives 8080 and "0" gives 0, which lets
// the system choose. "", "80a", "-1" and "70000" are refused and leave `port` untouched.
bool parse_port(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

using ValueSetter = std::function<bool(Options&, const std::string&)>;

// Each setter stores the value and reports whether it is acceptable. A false return makes
// parse_options fail with "needs a valid value", so a stored bad value never reaches the caller.
const std::map<std::string, ValueSetter>& value_options() {
  static const std::map<std::string, ValueSetter> setters = {
      {"--host",
       [](Options& o, const std::string& v) {
         o.host = v;
         return !v.empty();
       }},
      {"--port", [](Options& o, const std::string& v) { return parse_port(v, o.port); }},
      {"--port-file",
       [](Options& o, const std::string& v) {
         o.port_file = v;
         return !v.empty();
       }},
      {"--config",
       [](Options& o, const std::string& v) {
         o.config = v;
         return !v.empty();
       }},
      {"--work-dir",
       [](Options& o, const std::string& v) {
         o.work_dir = v;
         return !v.empty();
       }},
      {"--game",
       [](Options& o, const std::string& v) {
         o.game = v;
         return !v.empty();
       }},
      {"--account",
       [](Options& o, const std::string& v) {
         // --account is the one value option that accepts an empty text.
         o.account = v;
         return true;
       }},
  };
  return setters;
}

// Flags take no value: "--quiet" alone sets quiet, while "--quiet=1" is in neither table and is
// reported as an unknown option.
const std::map<std::string, bool Options::*>& flag_options() {
  static const std::map<std::string, bool Options::*> flags = {
      {"--auto-approve", &Options::auto_approve},
      {"--deny", &Options::deny},
      {"--quiet", &Options::quiet},
      {"--help", &Options::help},
      {"-h", &Options::help},
  };
  return flags;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Flags are looked up first. The two tables share no name, so this order only saves a lookup.
    if (const auto flag = flag_options().find(name); flag != flag_options().end()) {
      options.*(flag->second) = true;
      continue;
    }
    const auto setter = value_options().find(name);
    if (setter == value_options().end()) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like, so "--host --quiet" sets
    // host to "--quiet" and does not set the flag. A value option given last, such as a trailing
    // "--port", is an error.
    if (i + 1 >= args.size() || !setter->second(options, args[i + 1])) {
      error = name + " needs a valid value";
      return std::nullopt;
    }
    // Skips the consumed value so it is not read as an option name.
    ++i;
  }
  // Options never named keep the defaults from Options, for example port 0 and host 127.0.0.1.
  return options;
}

// Built as a fresh string on each call; main prints it unchanged for --help or -h.
std::string help_text() {
  return R"(Usage: quarnvale-devgate [OPTIONS]

A development gate for the Quarnvale launcher. It serves the launcher's protocol over plain HTTP:
GET /account, GET /release and /launcher (?target=windows-x86_64), GET /release/archive and
/launcher/archive, the sign-in page GET /login?port=&state=&challenge= and POST /session (PKCE,
S256). Only the target windows-x86_64 is served. Bearer tokens are checked on /account, /release
and /release/archive. No secret (grant, verifier, token) is ever printed.

Options:
  --host ADDR       address to listen on (default 127.0.0.1; keep it on loopback)
  --port N          port to listen on; 0 lets the system choose (default 0)
  --port-file FILE  write the chosen port to FILE once listening (written whole, by a rename)
  --config FILE     publish what FILE says (below) instead of the demo game alone; the file is
                    read again whenever it changes, so releases can be published and withdrawn
                    while the devgate runs; replace it by a rename for an atomic change
  --work-dir DIR    where the demo game's archive is packed (default: a temporary directory that
                    is removed when the devgate stops)
  --game FILE       publish FILE as the demo game's quarnvale.exe instead of the built-in
                    shell script (for example the demo game built as a Windows program)
  --account NAME    the account name that GET /account answers (default "Demo Player")
  --auto-approve    /login sends the browser straight back to the launcher (for headless
                    browsers) instead of showing a page with a button
  --deny            the sign-in answers the launcher with error=access_denied instead of a grant
  --quiet           do not log requests (the log shows method, path and status only)
  -h, --help        show this text

Without --config the demo game (quarnvale-demo/quarnvale.exe: the shell script, or the file
given with --game) is published as version "1.0.0" and no launcher release is published.

The config file is a JSON object; every key is optional:
  {
    "account": "Demo Player",
    "game":     { "version": "1.0.0" },
    "launcher": { "version": "v0.2.0", "archive": "launcher.zip" }
  }
"game" and "launcher" each publish one release; absent or null publishes none (then /release
answers 404 and /launcher answers 404). A release object has:
  "version"  the version text (required)
  "archive"  the archive file to serve; relative paths are taken from the config file's
             directory; absent means the demo game's archive
  "name"     the archive name announced in the record (default: the file's name)
  "size"     announce this size instead of the file's (to publish a corrupt release)
  "sha256"   announce this digest instead of the file's (to publish a corrupt release)
  "padding"  N: serve the demo game's archive with an extra file quarnvale-demo/padding.bin
             of N random bytes, so the archive is about N bytes bigger (random data does not
             compress); not allowed together with "archive"
  "chunk_pause_ms"  N: sleep N milliseconds before each of the 64 KiB chunks in which the
             archive is streamed, the first included, to make a download slow to start and
             slow enough to watch its progress; e.g. "padding": 4000000 with
             "chunk_pause_ms": 60 takes about 4 s
A config file that cannot be read or parsed while running is reported and the previous one kept.

The devgate prints "listening on http://HOST:PORT" when ready and stops on SIGINT or SIGTERM.
)";
}

}  // namespace qv::devgate

/*
 * Asks the configured endpoints for an update and fetches the package that one of them offers.
 * `fetch_update` tries them in order, and `read_feed` turns an answer into an `UpdateRecord` only
 * if its version is above the running one. `download_verified_package` later takes that record and
 * releases the bytes only when the signature holds and the version inside the package equals the
 * announced one. `allowed_scheme` applies one transport rule to endpoints and package addresses,
 * and both kinds of request go through `http_get`.
 */
#include "updater_commands/update_feed.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/url.hpp"
#include "base/utf8.hpp"
#include "framework/semver.hpp"
#include "updater_commands/http_get.hpp"
#include "updater_commands/minisign.hpp"
#include "updater_commands/package_version.hpp"

namespace tovrel {
namespace {

using nlohmann::json;

std::string user_agent(const UpdaterSettings& settings) {
  return fmt::format("Tovrel/{} ({}; {})", settings.current_version, kUpdateTarget, kUpdateArch);
}

// An address whose scheme cannot be read is refused like one with a forbidden scheme.
bool allowed_scheme(const std::string& url, bool allow_http) {
  const auto scheme = url_scheme(url);
  return scheme && (*scheme == "https" || (allow_http && *scheme == "http"));
}

bool is_success(long status) { return status >= 200 && status < 300; }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that itself contains `from` is not
  // replaced again and the loop ends.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Reads exactly `digits` decimal digits.
std::optional<int> read_number(std::string_view& text, size_t digits) {
  // `text` advances only on success. Reading 2 digits from "0715" gives 7 and leaves "15"; signs
  // and spaces are refused.
  if (text.size() < digits) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(digits);
  return value;
}

// `any_of` is a set of alternatives, not a sequence: "Tt " accepts one T, one t or one space.
bool take(std::string_view& text, std::string_view any_of) {
  if (text.empty() || any_of.find(text.front()) == std::string_view::npos) return false;
  text.remove_prefix(1);
  return true;
}

// `month` must be 1 to 12, as it indexes the table; `feed_date_text` tests it before calling. The
// years 2000 and 2024 are leap years, 1900 is not.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The feed's answer: 204 means no update; otherwise a JSON object
//   {"version": "2.0.0", "notes": "...", "pub_date": "2026-07-15T12:04:05Z",
//    "url": "https://.../Tovrel-2.0.0", "signature": "<Base64 of the .minisig file>"}
// where notes and pub_date may be missing or null.
std::expected<std::optional<UpdateRecord>, std::string> read_feed(const std::string& body,
                                                                  const UpdaterSettings& settings) {
  const auto invalid = [](std::string_view why) {
    return std::unexpected(fmt::format("invalid update feed answer: {}", why));
  };
  // The `false` turns off exceptions, so malformed JSON comes back as a discarded value instead.
  const json feed = json::parse(body, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) return invalid("not a JSON object");
  // Null stands for both a missing key and a value of another type. The pointer leads into `feed`
  // and is valid only while that lives.
  const auto text = [&](const char* key) -> const std::string* {
    const auto it = feed.find(key);
    return it != feed.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  // A missing or null key gives an empty value, but a value of another type is an error, so a
  // malformed feed is not mistaken for one without notes.
  const auto optional_text = [&](const char* key) -> std::expected<std::optional<std::string>, std::string> {
    const auto it = feed.find(key);
    if (it == feed.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) return std::unexpected(fmt::format("`{}` is not a string", key));
    return it->get<std::string>();
  };

  const std::string* version = text("version");
  const std::string* url = text("url");
  const std::string* signature = text("signature");
  if (version == nullptr) return invalid("`version` is missing or not a string");
  if (url == nullptr) return invalid("`url` is missing or not a string");
  if (signature == nullptr) return invalid("`signature` is missing or not a string");

  const auto offered = framework::SemVer::parse(*version);
  if (!offered) return invalid(fmt::format("version `{}`: {}", *version, offered.error()));
  const auto running = framework::SemVer::parse(settings.current_version);
  if (!running) return std::unexpected(fmt::format("invalid running version: {}", running.error()));
  // The same or an older version counts as no update. This comes before the address, notes and
  // date are examined, so mistakes in those do not matter when nothing newer is offered.
  if (*offered <= *running) return std::nullopt;

  if (!allowed_scheme(*url, settings.allow_http))
    return invalid(fmt::format("package address `{}` is not allowed", *url));
  auto notes = optional_text("notes");
  if (!notes) return invalid(notes.error());
  auto published = optional_text("pub_date");
  if (!published) return invalid(published.error());
  std::optional<std::string> date;
  // `published` has two layers: the outer one, tested above, holds the error, and this inner one
  // tells whether a date was given.
  if (*published) {
    auto date_text = feed_date_text(**published);
    if (!date_text) return invalid(date_text.error());
    date = std::move(*date_text);
  }
  return UpdateRecord{.version = *version,
                      .current_version = settings.current_version,
                      .body = std::move(*notes),
                      .date = std::move(date),
                      .download_url = *url,
                      .signature = *signature,
                      .headers = {}};
}

}  // namespace

// Settings of the wrong type are passed over without an error. Without an "updater" object,
// everything but the version keeps its default.
UpdaterSettings updater_settings(const framework::Context& context) {
  UpdaterSettings settings;
  settings.current_version = context.config.version;
  const auto found = context.config.plugins.find("updater");
  if (found == context.config.plugins.end() || !found->is_object()) return settings;
  const json& updater = *found;
  if (const auto endpoints = updater.find("endpoints"); endpoints != updater.end() && endpoints->is_array()) {
    for (const auto& endpoint : *endpoints) {
      if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
    }
  }
  if (const auto pubkey = updater.find("pubkey"); pubkey != updater.end() && pubkey->is_string()) {
    settings.pubkey = pubkey->get<std::string>();
  }
  const auto insecure = updater.find("dangerousInsecureTransportProtocol");
  // Only a JSON `true` permits plain http; the text "true" or the number 1 leaves it off.
  settings.allow_http = insecure != updater.end() && insecure->is_boolean() && insecure->get<bool>();
  return settings;
}

std::expected<void, std::string> apply_endpoint_override(UpdaterSettings& settings) {
  const char* value = std::getenv("TOVREL_UPDATE_ENDPOINT");
  // An unset variable, or one that is not UTF-8, leaves the configured endpoints in force.
  if (value == nullptr || !is_valid_utf8(value)) return {};
  if (const auto scheme = url_scheme(value); !scheme) {
    return std::unexpected("TOVREL_UPDATE_ENDPOINT: " + scheme.error());
  }
  // The value replaces the whole list instead of joining it. Only a readable scheme is required
  // here; `check_endpoints` decides later whether that scheme is allowed.
  settings.endpoints = {value};
  return {};
}

// One forbidden endpoint fails the whole list before any request is sent, even if the others would
// do.
std::expected<void, std::string> check_endpoints(const UpdaterSettings& settings) {
  if (settings.endpoints.empty()) return std::unexpected("no update endpoint is configured");
  for (const auto& endpoint : settings.endpoints) {
    if (!allowed_scheme(endpoint, settings.allow_http)) {
      return std::unexpected(fmt::format("update endpoint `{}` must be an {} address", endpoint,
                                         settings.allow_http ? "http or https" : "https"));
    }
  }
  return {};
}

std::string endpoint_url(std::string_view endpoint, const UpdaterSettings& settings) {
  std::string url(endpoint);
  const std::pair<std::string_view, std::string_view> values[] = {
      {"target", kUpdateTarget},
      {"arch", kUpdateArch},
      {"current_version", settings.current_version},
      {"bundle_type", kUpdateBundleType},
  };
  for (const auto& [name, value] : values) {
    // Doubled braces in a format string stand for single ones, so this builds
    // "{{current_version}}", and with version 1.2.0 the path "/{{current_version}}" becomes
    // "/1.2.0". The next line handles the same placeholder with its braces already
    // percent-encoded.
    replace_all(url, fmt::format("{{{{{}}}}}", name), value);
    replace_all(url, fmt::format("%7B%7B{}%7D%7D", name), value);
  }
  return url;
}

// Reads the date from left to right, with `rest` holding what is still unread.
// "2026-07-15T09:04:05.250+02:00" becomes "2026-07-15 9:04:05.25 +02:00:00": the hour loses its
// leading zero and the offset gains seconds.
std::expected<std::string, std::string> feed_date_text(std::string_view rfc3339) {
  const auto invalid = [&] { return std::unexpected(fmt::format("`pub_date` `{}` is not an RFC 3339 date", rfc3339)); };
  std::string_view rest = rfc3339;
  const auto year = read_number(rest, 4);
  if (!year || !take(rest, "-")) return invalid();
  const auto month = read_number(rest, 2);
  if (!month || *month < 1 || *month > 12 || !take(rest, "-")) return invalid();
  const auto day = read_number(rest, 2);
  // The day is tested against its own month and year, so 2024-02-29 passes and 2026-02-29 does
  // not.
  if (!day || *day < 1 || *day > days_in_month(*year, *month) || !take(rest, "Tt ")) return invalid();
  const auto hour = read_number(rest, 2);
  if (!hour || *hour > 23 || !take(rest, ":")) return invalid();
  const auto minute = read_number(rest, 2);
  if (!minute || *minute > 59 || !take(rest, ":")) return invalid();
  const auto second = read_number(rest, 2);
  if (!second || *second > 59) return invalid();

  std::string fraction;
  // Digits after the ninth are read but dropped, so the fraction is cut, not rounded. A dot
  // without digits is refused.
  if (take(rest, ".")) {
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      if (fraction.size() < 9) fraction += rest.front();  // nanoseconds are the finest kept
      rest.remove_prefix(1);
    }
    if (fraction.empty()) return invalid();
  }
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  // A missing fraction and one of only zeros both end up as "0", so the text has a fraction either
  // way.
  if (fraction.empty()) fraction = "0";

  std::string offset;
  if (take(rest, "Zz")) {
    offset = "+00:00:00";
  } else if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    const char sign = rest.front();
    rest.remove_prefix(1);
    const auto offset_hours = read_number(rest, 2);
    if (!offset_hours || *offset_hours > 23 || !take(rest, ":")) return invalid();
    const auto offset_minutes = read_number(rest, 2);
    if (!offset_minutes || *offset_minutes > 59) return invalid();
    // A zero offset is written with a plus, so "-00:00" gives "+00:00:00".
    const bool negative = sign == '-' && (*offset_hours != 0 || *offset_minutes != 0);
    offset = fmt::format("{}{:02}:{:02}:00", negative ? '-' : '+', *offset_hours, *offset_minutes);
  } else {
    return invalid();
  }
  // Anything left after the offset makes the whole date invalid.
  if (!rest.empty()) return invalid();
  return fmt::format("{:04}-{:02}-{:02} {}:{:02}:{:02}.{} {}", *year, *month, *day, *hour, *minute, *second, fraction,
                     offset);
}

std::expected<std::optional<UpdateRecord>, std::string> fetch_update(const UpdaterSettings& settings) {
  if (auto usable = check_endpoints(settings); !usable) return std::unexpected(usable.error());
  // Each failing endpoint overwrites this, so only the last error is reported. It is set whenever
  // the loop runs out, because `check_endpoints` has refused an empty list.
  std::string last_error;
  for (const auto& endpoint : settings.endpoints) {
    const auto reply = http_get({.url = endpoint_url(endpoint, settings),
                                 .headers = {{"Accept", "application/json"}},
                                 .user_agent = user_agent(settings),
                                 .max_body_bytes = kMaxFeedBytes,
                                 .allow_http = settings.allow_http});
    if (!reply) {
      last_error = reply.error();
    } else if (reply->status == 204) {
      // A 204 is a final answer, so the remaining endpoints are not asked.
      return std::nullopt;
    } else if (!is_success(reply->status)) {
      last_error = "update feed answered with status: " + status_text(reply->status);
    } else if (auto update = read_feed(reply->body, settings); update) {
      // This also ends the search when the endpoint offers nothing newer and `update` holds an
      // empty value. Only an unreadable or invalid answer moves on to the next endpoint.
      return update;
    } else {
      last_error = update.error();
    }
  }
  return std::unexpected(last_error);
}

std::expected<std::string, std::string> download_verified_package(const UpdateRecord& update,
                                                                  const UpdaterSettings& settings) {
  if (!allowed_scheme(update.download_url, settings.allow_http)) {
    return std::unexpected(fmt::format("update package address `{}` is not allowed", update.download_url));
  }
  // The key is parsed before the request, so an unusable key fails without downloading a package.
  const auto public_key = parse_minisign_public_key(settings.pubkey);
  if (!public_key) return std::unexpected(public_key.error());

  auto headers = update.headers;
  // An Accept header from the record takes precedence over the default. Header names ignore case,
  // so "ACCEPT" and "accept" both match.
  const bool has_accept = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
    return std::ranges::equal(header.first, std::string_view("accept"),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  });
  if (!has_accept) headers.emplace_back("Accept", "application/octet-stream");
  auto reply = http_get({.url = update.download_url,
                         .headers = std::move(headers),
                         .user_agent = user_agent(settings),
                         .max_body_bytes = kMaxPackageBytes,
                         .allow_http = settings.allow_http});
  if (!reply) return std::unexpected(reply.error());
  if (!is_success(reply->status)) {
    return std::unexpected("Download request failed with status: " + status_text(reply->status));
  }
  // The signature is checked before the version is read, so `package_version` only parses bytes
  // that were signed with the configured key.
  if (auto verified = verify_minisign(reply->body, update.signature, *public_key); !verified) {
    return std::unexpected(verified.error());
  }
  // A genuine but older package offered under a newer version would roll the host back.
  const auto own_version = package_version(reply->body);
  if (!own_version) return std::unexpected("the update package does not say its version");
  // The texts must be identical, not merely equal as versions: a package saying "2.0.0+1" does not
  // match an announced "2.0.0".
  if (*own_version != update.version) {
    return std::unexpected(
        fmt::format("the update package is version {}, not the announced {}", *own_version, update.version));
  }
  // Without the explicit move, the whole package would be copied, since a member reached through
  // `reply` is not moved automatically on return.
  return std::move(reply->body);
}

}  // namespace tovrel

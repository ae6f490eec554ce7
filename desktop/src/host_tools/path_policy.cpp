#include "host_tools/path_policy.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

#include "base/utf8.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/unicode.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> kBlockedFragments = {
    "library/keychains",
    "appdata/local/microsoft/credentials",
    "appdata/roaming/microsoft/crypto",
    ".config/gcloud",
    ".local/share/keyrings",
};

constexpr std::array<std::string_view, 13> kBlockedNames = {
    ".ssh",   ".aws",    ".age",      ".kern",      ".kube",       ".gnupg",           ".netrc",
    "id_rsa", ".docker", "keychains", "id_ed25519", "credentials", ".git-credentials",
};

// The same bound the system puts on links met while resolving one path.
constexpr int kMaxLinks = 40;

std::string blocked_text(const fs::path& path) {
  return fmt::format("access to credential and key material is blocked on this machine: {}", path_text(path));
}

// The plain components of a path: separators and "." fall away, ".." stays.
std::vector<std::string> components_of(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

std::string parent_of(const std::string& resolved) {
  const size_t slash = resolved.rfind('/');
  return slash == std::string::npos ? std::string() : resolved.substr(0, slash);
}

// Resolves an absolute path through the file system, following every link, also one whose
// target does not exist (its target is resolved instead). From the first component that does
// not exist on, the rest is kept as given. Nothing when a ".." stands in that rest or links
// run in a loop.
std::optional<fs::path> resolve_physical(const std::string& absolute) {
  std::deque<std::string> pending;
  for (auto& part : components_of(absolute)) pending.push_back(std::move(part));
  std::string current;  // "" is the root
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {
      current = parent_of(current);
      continue;
    }
    std::string candidate = current + "/" + name;
    const auto facts = platform::examine(candidate, /*follow_links=*/false);
    if (!facts) {
      if (std::find(pending.begin(), pending.end(), "..") != pending.end()) return std::nullopt;
      for (const auto& rest : pending) candidate += "/" + rest;
      return fs::path(candidate);
    }
    if (facts->kind != platform::EntryKind::link) {
      current = std::move(candidate);
      continue;
    }
    if (++links > kMaxLinks) return std::nullopt;
    const auto target = platform::read_link(candidate);
    if (!target) return std::nullopt;
    if (target->starts_with('/')) current.clear();
    auto target_parts = components_of(*target);
    pending.insert(pending.begin(), std::make_move_iterator(target_parts.begin()),
                   std::make_move_iterator(target_parts.end()));
  }
  return fs::path(current.empty() ? "/" : current);
}

bool is_within(const fs::path& path, const fs::path& root) {
  if (!root.native().starts_with('/')) return false;
  const auto path_parts = components_of(path.native());
  const auto root_parts = components_of(root.native());
  return root_parts.size() <= path_parts.size() && std::equal(root_parts.begin(), root_parts.end(), path_parts.begin());
}

std::optional<fs::path> home() { return platform::profile_dir(); }

}  // namespace

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

PathPolicy PathPolicy::current(const fs::path& app_data) {
  PathPolicy policy;
  if (auto root = home()) {
    if (root->is_absolute()) {
      if (auto physical = resolve_physical(root->native())) policy.physical_roots.push_back(std::move(*physical));
    }
    policy.roots.push_back(std::move(*root));
  }
  // It holds the service and control tokens and the webview's stored data.
  if (!app_data.empty()) {
    if (auto resolved = resolve_physical(app_data.native())) policy.app_data = std::move(*resolved);
  }
  return policy;
}

std::expected<void, std::string> PathPolicy::check(const fs::path& resolved) const {
  if (roots.empty()) return std::unexpected("no accessible directory is configured on this machine");
  const auto inside = [&](const fs::path& root) { return is_within(resolved, root); };
  if (std::none_of(roots.begin(), roots.end(), inside) &&
      std::none_of(physical_roots.begin(), physical_roots.end(), inside)) {
    std::string joined;
    for (const auto& root : roots) joined += (joined.empty() ? "" : ", ") + path_text(root);
    return std::unexpected(fmt::format("path is outside the accessible area ({}): {}", joined, path_text(resolved)));
  }

  std::string folded = platform::to_lower_full(resolved.native());
  std::replace(folded.begin(), folded.end(), '\\', '/');
  for (const auto fragment : kBlockedFragments) {
    if (folded.find(fragment) != std::string::npos) return std::unexpected(blocked_text(resolved));
  }
  for (const auto& component : components_of(resolved.native())) {
    if (component == "..") continue;
    const std::string name = platform::to_lower_full(component);
    if (std::find(kBlockedNames.begin(), kBlockedNames.end(), name) != kBlockedNames.end()) {
      return std::unexpected(blocked_text(resolved));
    }
  }
  if (!app_data.empty() && is_within(resolved, app_data)) return std::unexpected(blocked_text(resolved));
  return {};
}

std::expected<fs::path, std::string> PathPolicy::resolve(std::string_view text) const {
  const std::string_view trimmed = platform::trim_white_space(text);
  if (trimmed.empty()) return std::unexpected("path is required");

  const auto profile = home();
  fs::path given;
  if (trimmed == "~" || trimmed.starts_with("~/") || trimmed.starts_with("~\\")) {
    if (!profile) return std::unexpected("cannot resolve the home directory");
    given = trimmed == "~" ? *profile : *profile / trimmed.substr(2);
  } else {
    given = fs::path(trimmed);
  }

  fs::path joined = given;
  if (!given.is_absolute()) {
    if (!profile) return std::unexpected("no working directory to resolve a relative path against");
    joined = *profile / given;
  }

  // A profile folder named relatively is taken from the current folder, as the system would.
  std::string absolute = joined.native();
  if (!joined.is_absolute()) {
    std::error_code ignored;
    absolute = (fs::current_path(ignored) / joined).native();
  }
  // The system would read a name only up to a NUL, which is not the name that is judged.
  auto resolved = absolute.find('\0') == std::string::npos ? resolve_physical(absolute) : std::nullopt;
  if (!resolved) return std::unexpected(fmt::format("cannot resolve path: {}", path_text(joined)));

  if (auto verdict = check(*resolved); !verdict) return std::unexpected(verdict.error());
  return *resolved;
}

}  // namespace tovrel::host_tools

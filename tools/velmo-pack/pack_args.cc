/*
 * Parses a command's arguments against a declared syntax of flags, single-value options, repeated
 * options and an exact count of positionals. Any mismatch returns nothing, so the caller can print
 * usage. PackArgs then gives back the collected values by option name, empty when an option was
 * not given.
 */
#include "velmo-pack/pack_args.h"

#include <algorithm>

#include "network/version.h"

namespace velmo::pack {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_option(const std::string& arg) {
  // A lone "-" counts as a positional, not as an option.
  return arg.size() > 1 && arg.front() == '-';
}

}  // namespace

std::optional<std::string> PackArgs::value(const std::string& name) const {
  const auto found = values.find(name);
  if (found == values.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::vector<std::string> PackArgs::values_of(const std::string& name) const {
  const auto found = repeated_values.find(name);
  if (found == repeated_values.end()) {
    return {};
  }
  return found->second;
}

std::optional<PackArgs> parse_pack_args(std::span<const std::string> args,
                                        const CommandSyntax& syntax) {
  PackArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!is_option(arg)) {
      parsed.positionals.push_back(arg);
      continue;
    }
    if (contains(syntax.flags, arg)) {
      // A flag given twice makes the whole parse fail.
      if (!parsed.flags.insert(arg).second) {
        return std::nullopt;
      }
      continue;
    }
    if (contains(syntax.repeated_options, arg)) {
      if (i + 1 >= args.size()) {
        return std::nullopt;
      }
      // Repeated options keep every value in order; the next argument is taken as the value even
      // when it starts with '-'.
      parsed.repeated_values[arg].push_back(args[++i]);
      continue;
    }
    // An unknown option, a value option with nothing after it, or one given a second time ends the
    // parse: "--out a --out b" fails.
    if (!contains(syntax.value_options, arg) || i + 1 >= args.size() ||
        parsed.values.contains(arg)) {
      return std::nullopt;
    }
    parsed.values[arg] = args[++i];
  }
  // Positionals are counted after all options, so they may stand anywhere among them, but their
  // number must match exactly.
  if (parsed.positionals.size() != syntax.positionals) {
    return std::nullopt;
  }
  return parsed;
}

Status check_version_arg(std::string_view option, std::string_view text) {
  if (is_valid_version(text)) {
    return ok();
  }
  return fail("invalid " + std::string(option) + " '" + std::string(text) +
              "': expected MAJOR.MINOR.PATCH, each 0-65535 without leading zeros");
}

}  // namespace velmo::pack

/*
 * Runs one assistant operation per invocation of the velmo-diag tool and prints its result as
 * JSON. run_diag builds the HTTP endpoint setting and hands it to run_diag_under, which picks a
 * handler by args[0], the command name. Each local command_* function checks the shape of args,
 * which still holds the command name at index 0. On a bad shape it returns usage(err). Otherwise
 * it calls one assistant function and either prints its result on out and returns kExitSuccess, or
 * passes the error to tools::print_failure on err. install, launch, logs and recover are handled
 * in their own modules.
 */
#include "velmo-diag/diag_commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <charconv>
#include <map>
#include <optional>

#include "app/assistant_version.h"
#include "environment/component_set.h"
#include "environment/data_directory.h"
#include "environment/environment_check.h"
#include "environment/install_location.h"
#include "environment/policy_trust_store.h"
#include "install/in_use_check.h"
#include "install/install_source.h"
#include "install/main_program_install.h"
#include "launcher/startup_launcher.h"
#include "network/bootstrap_policy.h"
#include "network/download_url.h"
#include "network/downloader.h"
#include "network/sha256_file.h"
#include "network/verified_release.h"
#include "platform/file_system.h"
#include "platform/result.h"
#include "platform/windows_path.h"
#include "product_files/install_manifest.h"
#include "velmo-diag/diag_install.h"
#include "velmo-diag/diag_launch.h"
#include "velmo-diag/diag_logs.h"
#include "velmo-diag/diag_options.h"
#include "velmo-diag/diag_recover.h"
#include "velmo-diag/diag_release.h"

namespace velmo::diag {

namespace {

// usage() prints this for every malformed call, so it is the only description a caller gets of
// each command's arguments and JSON fields; a change to a command's options or output has to be
// mirrored here.
constexpr char kUsage[] =
    "usage: velmo-diag COMMAND [ARGS]\n"
    "\n"
    "Runs one operation of the VelmoQen workbench assistant and prints its result\n"
    "as JSON (UTF-8). Exit status: 0 success, 1 failure (the assistant's message\n"
    "on stderr), 2 usage error.\n"
    "\n"
    "commands:\n"
    "  version        the assistant's version\n"
    "  sha256 FILE    the file's SHA-256 as the assistant computes it\n"
    "  policy [--endpoint ORIGIN]\n"
    "                 fetch and validate the bootstrap policy (ORIGIN is\n"
    "                 scheme://host[:port]; default: the built-in endpoint; a\n"
    "                 release build takes no http:// ORIGIN, as for the built-in one);\n"
    "                 prints latestVersion, downloadUrl, sha256, installerBytes\n"
    "                 and mirrors (an array, empty when the policy names none)\n"
    "  download --url U --sha256 H --bytes N --name F [--mirror U]...\n"
    "                 download into %ProgramData%\\VelmoInstaller\\downloads\\F,\n"
    "                 one {\"progress\":N} line per progress report; each\n"
    "                 --mirror is tried in order when U fails\n"
    "  env [--install-dir D]\n"
    "                 the environment check: system label, verdict, components\n"
    "                 present (1-5) and ready (0-5), and the workbench status at D\n"
    "                 (default: the discovered location)\n"
    "  manifest DIR   the install manifest of DIR, as the assistant accepts it\n"
    "  discover       the install location the assistant would choose\n"
    "  bundle --installer P --version V --sha256 H --bytes N\n"
    "                 take V (installer digest H, size N) as the released version,\n"
    "                 verify the downloaded installer P and its bundle, and cache\n"
    "                 the main program; prints the install source\n"
    "  in-use EXE     whether a process has the workbench program EXE open, and\n"
    "                 the first one found (the Restart Manager's answer)\n"
    "  launcher DIR [--assistant PATH]\n"
    "                 install the startup launcher into the installation DIR and\n"
    "                 write the desktop shortcut; the launcher is copied from PATH\n"
    "                 (default: the assistant beside velmo-diag)\n"
    "  apply --installer P --install-dir D --version V --sha256 H --bytes N\n"
    "        [--assistant PATH]\n"
    "                 take V as the released version and install or update the\n"
    "                 workbench in D from the downloaded installer P, launcher\n"
    "                 and shortcut included (launcher copied from PATH)\n"
    "  install --install-dir D [--endpoint ORIGIN] [--assistant PATH]\n"
    "          [--webview2-wait-seconds N]\n"
    "                 the whole installation run, as the assistant's install\n"
    "                 button does it: fetch the policy, check the computer, obtain\n"
    "                 and verify what is missing, install the WebView2 runtime and\n"
    "                 the workbench into D, refresh launcher and shortcut; one\n"
    "                 {\"event\":...} line per progress event. N shortens the wait\n"
    "                 for the runtime after its installer ended (default 600)\n"
    "  launch --install-dir D [--endpoint ORIGIN]\n"
    "                 what the desktop shortcut does, without the startup window:\n"
    "                 apply a downloaded newer update, start the workbench of D and\n"
    "                 wait for its window; prints the terminal {\"event\":...} line\n"
    "  recover --install-dir D\n"
    "                 get D out of an interrupted update: put back the program\n"
    "                 and manifest that belong together, set the update's other\n"
    "                 leftovers aside under .recovery- names (nothing is deleted).\n"
    "                 One line per rename, {\"action\":\"restored\"|\"setAside\",\n"
    "                 \"item\":...,\"from\":...,\"to\":...}, or {\"action\":\"none\"};\n"
    "                 then {\"state\":\"installed\",\"version\":V} (exit 0) or\n"
    "                 {\"state\":\"unrecovered\"} (exit 1, the reason on stderr).\n"
    "                 Items: program, manifest, programBackup, manifestBackup,\n"
    "                 partialProgram, commandLibrary, commandLibraryBackup,\n"
    "                 launcher, launcherBackup, launcherPart\n"
    "  logs [--tail N]\n"
    "                 where the assistant's run logs are: {\"folder\":...,\n"
    "                 \"newest\":PATH|null}; with --tail, the newest log's last N\n"
    "                 lines, one {\"line\":...} each\n";

using tools::print_json;

// The members of `set` from `first` to the workbench, as a JSON array of
// booleans in component order.
nlohmann::ordered_json membership_json(const ComponentSet& set, Component first) {
  // The array's first entry is `first` and it runs to the last component index below
  // kComponentCount, so its length is kComponentCount minus the index of `first`; a component
  // before `first` is never reported even if the set contains it.
  nlohmann::ordered_json flags = nlohmann::ordered_json::array();
  for (auto value = static_cast<size_t>(first); value < kComponentCount; ++value) {
    flags.push_back(set.contains(static_cast<Component>(value)));
  }
  return flags;
}

// Every malformed call returns this value as its exit status, whatever print_usage writes and
// returns.
int usage(std::ostream& err) {
  return tools::print_usage(err, kUsage);
}

int command_version(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // "velmo-diag version" arrives as {"version"}, size 1; any extra word is a usage error rather
  // than being ignored.
  if (args.size() != 1) {
    return usage(err);
  }
  print_json(out, nlohmann::ordered_json{{"version", kAssistantVersion}});
  return kExitSuccess;
}

int command_sha256(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    return usage(err);
  }
  // A file that cannot be read is a failure (message on err), not a usage error.
  Result<std::string> digest = sha256_file(args[1]);
  if (!digest) {
    return tools::print_failure(err, digest.error());
  }
  print_json(out, nlohmann::ordered_json{{"sha256", *digest}});
  return kExitSuccess;
}

int command_policy(const std::vector<std::string>& args,
                   std::ostream& out,
                   std::ostream& err,
                   HttpEndpoints http_endpoints) {
  // Only --endpoint is accepted; an unknown option or a malformed pair gives usage, while a bad
  // ORIGIN value is reported below as a failure.
  const auto options = parse_options(args, {"--endpoint"});
  if (!options) {
    return usage(err);
  }
  // The http_endpoints setting passed down from run_diag_under goes in with the options, so
  // whether an ORIGIN is acceptable depends on how this run was built as well as on what was
  // typed.
  const Result<std::string> origin = policy_origin_option(*options, http_endpoints);
  if (!origin) {
    return tools::print_failure(err, origin.error());
  }
  // The fetched policy is checked against the machine's policy trust store; only a policy that
  // passes becomes a VerifiedRelease to print.
  Result<VerifiedRelease> release = fetch_bootstrap_policy_from(*origin, machine_policy_trust());
  if (!release) {
    return tools::print_failure(err, release.error());
  }
  print_json(out, release_json(*release));
  return kExitSuccess;
}

int command_download(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest = args;
  // The repeatable --mirror pairs are pulled out of a copy first, leaving parse_options to see
  // each remaining option once; nullopt from take_repeated_option means a malformed --mirror and
  // gives usage.
  std::optional<std::vector<std::string>> mirrors = take_repeated_option(rest, "--mirror");
  const auto options = parse_options(rest, {"--url", "--sha256", "--bytes", "--name"});
  // With only four option names accepted, size 4 means every one of --url, --sha256, --bytes and
  // --name was given, so the at() calls below cannot miss.
  if (!mirrors || !options || options->size() != 4) {
    return usage(err);
  }
  // A --bytes value that parse_u64 rejects is a usage error, not a download failure.
  const std::optional<uint64_t> bytes = parse_u64(options->at("--bytes"));
  if (!bytes) {
    return usage(err);
  }
  const DownloadItem item{options->at("--name"), options->at("--url"), options->at("--sha256"),
                          *bytes, std::move(*mirrors)};
  Result<std::string> directory = download_directory();
  if (!directory) {
    return tools::print_failure(err, directory.error());
  }
  // Each progress report becomes its own JSON line on out, before the final {"path":...} line; the
  // lambda holds out by reference and is only used during download_file.
  const auto progress = [&out](uint64_t present) {
    print_json(out, nlohmann::ordered_json{{"progress", present}});
  };
  Result<std::string> path = download_file(item, *directory, progress);
  if (!path) {
    // Flushing out first pushes the progress lines already printed through before the failure
    // message goes to err.
    out.flush();
    return tools::print_failure(err, path.error());
  }
  print_json(out, nlohmann::ordered_json{{"path", *path}});
  return kExitSuccess;
}

int command_env(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto options = parse_options(args, {"--install-dir"});
  if (!options) {
    return usage(err);
  }
  const auto given = options->find("--install-dir");
  // Without --install-dir the location discover_install_location chooses is checked, the same one
  // the discover command prints.
  const std::string install_dir =
      given != options->end() ? given->second : discover_install_location();
  const EnvironmentCheck check = check_environment(install_dir, std::nullopt);
  nlohmann::ordered_json json;
  json["osLabel"] = check.report.os_label;
  json["verdict"] = check.report.verdict;
  json["supported"] = check.report.supported;
  // present starts at ServicePack1 and ready at General, which gives the two array lengths the
  // usage text describes (components 1-5 and 0-5).
  json["present"] = membership_json(check.report.present, Component::ServicePack1);
  json["ready"] = membership_json(check.report.ready, Component::General);
  // An absent workbench status is printed as the integer of kNotInstalled, so the JSON always
  // carries a number here.
  json["workbenchStatus"] =
      static_cast<int>(check.workbench_status.value_or(InstalledStatus::kNotInstalled));
  print_json(out, json);
  return kExitSuccess;
}

int command_manifest(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    return usage(err);
  }
  const std::optional<InstallManifest> manifest = read_install_manifest(args[1]);
  if (!manifest) {
    // Launch mode's gate gives the message for a directory that is not a
    // recognised installation.
    return tools::print_failure(err, resolve_launch_target(args[1]).error());
  }
  nlohmann::ordered_json json;
  json["commandLibraryPath"] = manifest->command_library_path;
  json["executablePath"] = manifest->executable_path;
  json["installPath"] = manifest->install_path;
  json["product"] = manifest->product;
  json["version"] = manifest->version;
  print_json(out, json);
  return kExitSuccess;
}

int command_discover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    return usage(err);
  }
  print_json(out, nlohmann::ordered_json{{"installDir", discover_install_location()}});
  return kExitSuccess;
}

// The release named by --version, --sha256 and (already parsed) --bytes,
// as a validated policy would have offered it; the address is the official
// one for the version and is not used.
VerifiedRelease given_release(const std::map<std::string, std::string>& options, uint64_t bytes) {
  // options.at throws if a key is missing, so both callers make sure --version and --sha256 are
  // present first. For version V the URL is built_in_policy_origin(), then kInstallerPathPrefix,
  // then installer_file_name(V).
  const std::string& version = options.at("--version");
  return VerifiedRelease{.latest_version = version,
                         .download_url = built_in_policy_origin() +
                                         std::string(kInstallerPathPrefix) +
                                         installer_file_name(version),
                         .sha256 = options.at("--sha256"),
                         .installer_bytes = bytes};
}

int command_bundle(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto options = parse_options(args, {"--installer", "--version", "--sha256", "--bytes"});
  // Only these four names are accepted, so size 4 means all four were given and the at() calls
  // below cannot throw.
  if (!options || options->size() != 4) {
    return usage(err);
  }
  const std::optional<uint64_t> bytes = parse_u64(options->at("--bytes"));
  if (!bytes) {
    return usage(err);
  }
  // The downloaded installer at --installer is checked against the digest and size given on the
  // command line, as if a validated policy had offered them.
  Result<InstallSource> source =
      prepare_install_source(options->at("--installer"), given_release(*options, *bytes));
  if (!source) {
    return tools::print_failure(err, source.error());
  }
  nlohmann::ordered_json json;
  json["path"] = source->path;
  json["sha256"] = source->sha256;
  json["bytes"] = source->bytes;
  json["source"] = source->source;
  print_json(out, json);
  return kExitSuccess;
}

int command_in_use(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    return usage(err);
  }
  // An error from the in-use query is a failure; a successful answer is printed whether or not a
  // process was found.
  const Result<InUseAnswer> answer = query_workbench_in_use(args[1]);
  if (!answer) {
    return tools::print_failure(err, answer.error());
  }
  nlohmann::ordered_json json;
  json["inUse"] = answer->in_use;
  json["processId"] = answer->process_id;
  print_json(out, json);
  return kExitSuccess;
}

int command_launcher(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Two shapes are accepted: "launcher DIR" (size 2) or "launcher DIR --assistant PATH" (size 4
  // with --assistant exactly at index 2); any other order or count gives usage.
  const bool named = args.size() == 4 && args[2] == "--assistant";
  if (args.size() != 2 && !named) {
    return usage(err);
  }
  // Without --assistant the launcher is copied from the source that assistant_beside_tool names;
  // the function is passed, not its result.
  const LauncherSource source =
      named ? launcher_source_at(args[3]) : launcher_source_named(assistant_beside_tool);
  const Result<std::string> launcher = install_startup_launcher(args[1], source);
  if (!launcher) {
    return tools::print_failure(err, launcher.error());
  }
  print_json(out, nlohmann::ordered_json{{"launcher", *launcher}});
  return kExitSuccess;
}

int command_apply(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto options = parse_options(
      args, {"--installer", "--install-dir", "--version", "--sha256", "--bytes", "--assistant"});
  // Six names are accepted and five are required, so a size of 6 can only mean --assistant was
  // given as well; the contains checks reject, for example, five options that include --assistant
  // but omit --bytes.
  if (!options || options->size() < 5 || options->size() > 6 || !options->contains("--installer") ||
      !options->contains("--install-dir") || !options->contains("--version") ||
      !options->contains("--sha256") || !options->contains("--bytes")) {
    return usage(err);
  }
  const std::optional<uint64_t> bytes = parse_u64(options->at("--bytes"));
  if (!bytes) {
    return usage(err);
  }
  // launcher_source_option chooses between a given --assistant and the default source, so
  // command_apply does not branch on it itself.
  const LauncherSource source = launcher_source_option(*options);
  const std::string& install_dir = options->at("--install-dir");
  // The Status is scoped to this if, so after the call only the success path continues, printing
  // the install directory that was used.
  if (Status applied = apply_verified_installer(options->at("--installer"), install_dir,
                                                given_release(*options, *bytes),
                                                install_services_with_assistant(source));
      !applied) {
    return tools::print_failure(err, applied.error());
  }
  print_json(out, nlohmann::ordered_json{{"installDir", install_dir}});
  return kExitSuccess;
}

}  // namespace

// The endpoint setting comes from build_http_endpoints here; run_diag_under takes it as a
// parameter, so a caller can choose it instead.
int run_diag(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return run_diag_under(build_http_endpoints(), args, out, err);
}

int run_diag_under(HttpEndpoints http_endpoints,
                   const std::vector<std::string>& args,
                   std::ostream& out,
                   std::ostream& err) {
  // With no command name there is nothing to dispatch, so the usage text is printed.
  if (args.empty()) {
    return usage(err);
  }
  const std::string& command = args[0];
  if (command == "version") {
    return command_version(args, out, err);
  }
  if (command == "sha256") {
    return command_sha256(args, out, err);
  }
  if (command == "policy") {
    return command_policy(args, out, err, http_endpoints);
  }
  if (command == "download") {
    return command_download(args, out, err);
  }
  if (command == "env") {
    return command_env(args, out, err);
  }
  if (command == "manifest") {
    return command_manifest(args, out, err);
  }
  if (command == "discover") {
    return command_discover(args, out, err);
  }
  if (command == "bundle") {
    return command_bundle(args, out, err);
  }
  if (command == "in-use") {
    return command_in_use(args, out, err);
  }
  if (command == "launcher") {
    return command_launcher(args, out, err);
  }
  if (command == "apply") {
    return command_apply(args, out, err);
  }
  if (command == "install") {
    // install, launch, logs and recover are given usage as a callback, so their malformed calls
    // print the same text and return the same status as the commands here.
    return command_install(args, out, err, usage, http_endpoints);
  }
  if (command == "launch") {
    return command_launch(args, out, err, usage, http_endpoints);
  }
  if (command == "logs") {
    return command_logs(args, out, err, usage);
  }
  if (command == "recover") {
    return command_recover(args, out, err, usage);
  }
  // An unknown command name is treated as a usage error.
  return usage(err);
}

}  // namespace velmo::diag

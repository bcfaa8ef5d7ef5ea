/*
 * Runs the diagnostic tool's commands through run() and run_under(), which return the exit code
 * and the captured standard output and standard error. Each test checks a command's printed JSON
 * line, its failure text or its usage error. A fixture points ProgramData at a temporary data root
 * and writes one installation with a main program and an install manifest, so the manifest,
 * discover, env, bundle and in-use commands see a known layout. Further tables check
 * release_json's field order, how plain-HTTP and https endpoints are treated, the usage exit for
 * malformed arguments, and take_repeated_option.
 */
#include "velmo-diag/diag_commands.h"
#include "diag_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../unit/bundle_builder.h"
#include "../unit/temp_dir.h"
#include "../unit/test_env.h"
#include "environment/install_location.h"
#include "product_files/install_manifest.h"
#include "velmo-diag/diag_options.h"
#include "velmo-diag/diag_release.h"

namespace velmo::diag {
namespace {

TEST(DiagTest, VersionPrintsOneJsonLine) {
  // Success writes exactly one JSON line to standard output and nothing to standard error.
  const DiagRun r = run({"version"});
  EXPECT_EQ(r.code, kExitSuccess);
  EXPECT_EQ(r.out, "{\"version\":\"1.0.0\"}\n");
  EXPECT_TRUE(r.err.empty());
}

// Files in folders of their own: runs of the tests side by side (the
// presets of one tree, other trees on the machine) never share one.
TEST(DiagTest, Sha256PrintsUpperCaseDigest) {
  const test::TempDir dir("velmo-diag-sha256");
  const std::string path = dir.join("abc.txt");
  // Three bytes are written in binary mode, so no newline translation changes the digest.
  std::ofstream(path, std::ios::binary) << "abc";
  const DiagRun r = run({"sha256", path});
  EXPECT_EQ(r.code, kExitSuccess);
  // The digest is printed in upper-case hex inside a one-key JSON object.
  EXPECT_EQ(r.out,
            "{\"sha256\":\"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\"}\n");
}

TEST(DiagTest, FailurePrintsTheAssistantsMessageAsOneLine) {
  const test::TempDir dir("velmo-diag-missing");
  const DiagRun r = run({"sha256", dir.join("missing.bin")});
  EXPECT_EQ(r.code, kExitFailure);
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(r.err.starts_with("读取校验文件失败：")) << r.err;
  // The only newline is the last character, so the message is one line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// A data root of its own and one installation of version 1.2.3.
class DiagInstallationTest : public testing::Test {
 protected:
  // For the fixture's lifetime, program_data_ points ProgramData at a data folder under the
  // temporary root. The constructor then creates the install directory, a two-byte main program
  // and a manifest that names both with version 1.2.3.
  DiagInstallationTest()
      : program_data_("ProgramData", root_.join("data")), install_dir_(root_.join("IDE")) {
    EXPECT_TRUE(create_directories(install_dir_));
    program_ = path_join(install_dir_, kMainProgramFileName);
    test::write_file(program_, "MZ");
    EXPECT_TRUE(write_install_manifest(path_join(install_dir_, kInstallManifestFileName),
                                       install_dir_, program_, "1.2.3"));
  }

  // root_ is declared first so it is constructed before program_data_ and install_dir_, whose
  // initialisers call root_.join.
  test::TempDir root_{"velmo-diag"};
  test::ScopedEnv program_data_;
  std::string install_dir_;
  std::string program_;
};

TEST_F(DiagInstallationTest, ManifestPrintsTheFiveFieldsUnderTheirJsonNames) {
  const DiagRun r = run({"manifest", install_dir_});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  // ordered_json keeps insertion order, so the expected dump fixes the key order of the output as
  // well as the values.
  const nlohmann::ordered_json expected = {
      {"commandLibraryPath", "embedded://frontend-bundle"},
      {"executablePath", program_},
      {"installPath", install_dir_},
      {"product", "VelmoQen工作台"},
      {"version", "1.2.3"},
  };
  EXPECT_EQ(r.out, expected.dump() + "\n");
}

TEST_F(DiagInstallationTest, ManifestOfAnUnrecognisedDirectoryFailsWithTheLaunchMessage) {
  // The temporary root has no manifest and no program, so the command fails with the launch
  // message.
  const DiagRun r = run({"manifest", root_.path()});
  EXPECT_EQ(r.code, kExitFailure);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err, "工作台安装清单或主程序不完整，无法安全启动。\n");
}

TEST_F(DiagInstallationTest, DiscoverFollowsTheRecord) {
  const DiagRun before = run({"discover"});
  ASSERT_EQ(before.code, kExitSuccess);
  // Before anything is recorded, the answer is one of two defaults, depending on the machine.
  // Recording the install directory then makes discover print exactly that directory.
  const std::string default_dir = nlohmann::json::parse(before.out).at("installDir");
  EXPECT_TRUE(default_dir == "C:\\Program Files\\VelmoQen工作台" ||
              default_dir == "D:\\VelmoQen工作台")
      << default_dir;
  ASSERT_TRUE(record_install_location(install_dir_));
  const nlohmann::json recorded = {{"installDir", install_dir_}};
  EXPECT_EQ(run({"discover"}).out, recorded.dump() + "\n");
}

TEST_F(DiagInstallationTest, EnvPrintsTheReportAndTheStatusOfTheGivenDirectory) {
  const DiagRun r = run({"env", "--install-dir", install_dir_});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  // Parsing into ordered_json keeps the keys in the order they were printed, so the key list below
  // checks the output order.
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) {
    keys.push_back(item.key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"osLabel", "verdict", "supported", "present", "ready",
                                            "workbenchStatus"}));
  EXPECT_EQ(json.at("present").size(), 5u);
  EXPECT_EQ(json.at("ready").size(), 6u);
  // Installed, and no policy fetched in this process yet.
  EXPECT_EQ(json.at("workbenchStatus"), 1);
  EXPECT_EQ(json.at("present").at(4), false);

  const DiagRun elsewhere = run({"env", "--install-dir", root_.path()});
  // A directory without an installation is rated 0, against 1 for the installed one.
  EXPECT_EQ(nlohmann::json::parse(elsewhere.out).at("workbenchStatus"), 0);
}

TEST_F(DiagInstallationTest, EnvRatesTheDiscoveredLocationByDefault) {
  // The default location holds nothing; the recorded one an installation,
  // rated as installed while no policy is known.
  EXPECT_EQ(nlohmann::json::parse(run({"env"}).out).at("workbenchStatus"), 0);
  // Once the location is recorded, env without --install-dir rates that directory.
  ASSERT_TRUE(record_install_location(install_dir_));
  const DiagRun r = run({"env"});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).at("workbenchStatus"), 1);
}

TEST_F(DiagInstallationTest, BundlePrintsTheVerifiedInstallSource) {
  // A default-recipe bundle is written as the installer file. Its real digest and size are passed,
  // so the command's checks against the file pass.
  const test::BuiltBundle built = test::build_bundle(test::BundleRecipe{});
  const std::string installer = root_.join("setup.package");
  test::write_file(
      installer, std::string(reinterpret_cast<const char*>(built.file.data()), built.file.size()));
  const std::string digest = test::sha256_hex(built.file);
  const std::string size = std::to_string(built.file.size());

  const DiagRun r = run({"bundle", "--installer", installer, "--version", "1.10.0", "--sha256",
                         digest, "--bytes", size});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(r.out);
  // The expected cache path lies under the data root that program_data_ set, so it depends on the
  // fixture's ProgramData.
  const std::string cache =
      path_join(path_join(path_join(path_join(root_.join("data"), "VelmoInstaller"), "downloads"),
                          "embedded-core"),
                "VelmoQenWorkbench-Core-v1.10.0.exe");
  const nlohmann::ordered_json expected = {{"path", cache},
                                           {"sha256", built.manifest.main_program.sha256},
                                           {"bytes", built.manifest.main_program.bytes},
                                           {"source", "embedded://verified-installer-bundle"}};
  EXPECT_EQ(json, expected);

  // The same file, digest and size with another version: the bundle's manifest no longer matches,
  // and the command fails.
  const DiagRun wrong = run({"bundle", "--installer", installer, "--version", "1.11.0", "--sha256",
                             digest, "--bytes", size});
  EXPECT_EQ(wrong.code, kExitFailure);
  EXPECT_EQ(wrong.err, "安装包中的固定助手更新清单与目标版本不一致。\n");
}

// Natively the stand-in and under Wine the real Restart Manager both answer
// "no process"; what this checks is the output form and the failure path.
TEST_F(DiagInstallationTest, InUsePrintsTheAnswerOrTheAssistantsMessage) {
  const DiagRun r = run({"in-use", program_});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  EXPECT_EQ(r.out, "{\"inUse\":false,\"processId\":0}\n");
  EXPECT_TRUE(r.err.empty());

  // A directory is not a program file, and the message shows the directory's final path name as
  // final_path_name resolves it.
  const DiagRun directory = run({"in-use", install_dir_});
  EXPECT_EQ(directory.code, kExitFailure);
  EXPECT_TRUE(directory.out.empty());
  EXPECT_EQ(directory.err, "工作台程序不存在：" + *final_path_name(install_dir_) + "\n");

  const std::string missing = root_.join("missing.exe");
  const DiagRun absent = run({"in-use", missing});
  EXPECT_EQ(absent.code, kExitFailure);
  // A missing file fails earlier, while its path is being resolved, and the message shows the path
  // as it was given.
  EXPECT_TRUE(absent.err.starts_with("无法确认工作台程序路径 " + missing + "：")) << absent.err;
}

// Every command that fetches the policy takes the rule for a plain-HTTP
// --endpoint, and a refusal comes before any network use: the port below
// would otherwise answer with a connection failure.
TEST(DiagTest, PlainHttpEndpointFollowsTheBuildsRule) {
  const std::string http = "http://127.0.0.1:1";
  // The refusal must be the whole of standard error, with the endpoint named, and nothing may
  // appear on standard output.
  const std::string refusal =
      "velmo-diag: this release build refuses the plain-HTTP endpoint " + http +
      ": use https://, or a build configured with VELMO_ALLOW_HTTP_POLICY_ORIGIN=ON\n";
  const test::TempDir root("velmo-diag-endpoint");
  // Launch mode takes the assistant's lock in the data directory.
  const test::ScopedEnv program_data("ProgramData", root.join("data"));
  const std::string missing_dir = root.join("IDE");
  // install and launch get an install directory that does not exist, yet under the refusing rule
  // they must still stop at the endpoint check first.
  const std::vector<std::vector<std::string>> commands = {
      {"policy", "--endpoint", http},
      {"install", "--install-dir", missing_dir, "--endpoint", http},
      {"launch", "--install-dir", missing_dir, "--endpoint", http},
  };
  for (const auto& args : commands) {
    const DiagRun refused = run_under(HttpEndpoints::kRefused, args);
    EXPECT_EQ(refused.code, kExitFailure) << args[0];
    EXPECT_EQ(refused.err, refusal) << args[0];
    EXPECT_TRUE(refused.out.empty()) << args[0] << ": " << refused.out;

    const DiagRun allowed = run_under(HttpEndpoints::kAllowed, args);
    // Under the allowing rule only the absence of the refusal is checked, because these commands
    // then fail in other ways.
    EXPECT_EQ(allowed.err.find("refuses"), std::string::npos) << args[0] << ": " << allowed.err;
  }
  // With the rule allowing it, the policy command did go to the network.
  EXPECT_TRUE(
      run_under(HttpEndpoints::kAllowed, commands[0]).err.starts_with("连接正式更新服务失败："));
}

// Only plain HTTP is refused: an https endpoint is asked in every build.
TEST(DiagTest, HttpsEndpointIsAskedUnderEitherRule) {
  for (const HttpEndpoints rule : {HttpEndpoints::kRefused, HttpEndpoints::kAllowed}) {
    // Nothing is expected to answer on port 1, so both rules end in the connection failure rather
    // than a refusal.
    const DiagRun r = run_under(rule, {"policy", "--endpoint", "https://localhost:1"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_TRUE(r.err.starts_with("连接正式更新服务失败：")) << r.err;
  }
}

// What the policy command prints for an accepted release: the keys in a
// fixed order, the mirrors last and always there.
struct ReleaseJsonCase {
  const char* name;
  std::vector<std::string> mirrors;
  std::string expected;
};

class ReleaseJsonTest : public testing::TestWithParam<ReleaseJsonCase> {};

TEST_P(ReleaseJsonTest, PrintsEveryFieldInOrder) {
  // Fixed release fields; only the mirrors vary across the table.
  const VerifiedRelease release{.latest_version = "1.2.3",
                                .download_url = "https://dl.example.com/v1/downloads/a.exe",
                                .sha256 = std::string(64, 'C'),
                                .installer_bytes = 4096,
                                .mirrors = GetParam().mirrors};
  // The raw-string pieces are joined around the 64-character digest, so the whole compact dump is
  // compared, spacing included.
  EXPECT_EQ(release_json(release).dump(),
            R"({"latestVersion":"1.2.3","downloadUrl":"https://dl.example.com/v1/downloads/a.exe",)"
            R"("sha256":")" +
                std::string(64, 'C') + R"(","installerBytes":4096,"mirrors":)" +
                GetParam().expected + "}");
}

TEST(ReleaseJsonSignatureTest, SignedReleaseAddsWhoSignedItLast) {
  VerifiedRelease release{.latest_version = "1.2.3",
                          .download_url = "https://dl.example.com/a.exe",
                          .sha256 = std::string(64, 'C'),
                          .installer_bytes = 1};
  // With a signature set, its key id, serial and expiry follow the mirrors at the end of the
  // object; the unsigned cases above end at mirrors.
  release.signature = AcceptedPolicySignature{"k2026", 1765000000, 1767000000};
  const std::string printed = release_json(release).dump();
  EXPECT_TRUE(printed.ends_with(
      R"("mirrors":[],"keyId":"k2026","serial":1765000000,"expires":1767000000})"))
      << printed;
}

// The two-mirror case lists them out of sorted order, so the output must keep the given order
// rather than sort it.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ReleaseJsonTest,
    testing::Values(ReleaseJsonCase{"NoMirrors", {}, "[]"},
                    ReleaseJsonCase{"OneMirror",
                                    {"https://m.example.net/v1/downloads/a.exe"},
                                    R"(["https://m.example.net/v1/downloads/a.exe"])"},
                    ReleaseJsonCase{"MirrorsInPolicyOrder",
                                    {"https://b.example.net/v1/downloads/a.exe",
                                     "https://a.example.net/v1/downloads/a.exe"},
                                    R"(["https://b.example.net/v1/downloads/a.exe",)"
                                    R"("https://a.example.net/v1/downloads/a.exe"])"}),
    [](const auto& info) { return std::string(info.param.name); });

// Argument lists that must make run() return kExitUsage, print nothing to standard output and put
// the usage text on standard error.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class DiagUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(DiagUsageTest, ExitsWithUsage) {
  const DiagRun r = run(GetParam().args);
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("usage: velmo-diag"), std::string::npos);
}

// The cases cover missing or extra positional arguments, an unknown option, options without
// values, a negative size, and a download that has a mirror but no url.
INSTANTIATE_TEST_SUITE_P(Table,
                         DiagUsageTest,
                         testing::Values(UsageCase{"NoCommand", {}},
                                         UsageCase{"UnknownCommand", {"frobnicate"}},
                                         UsageCase{"VersionWithExtra", {"version", "x"}},
                                         UsageCase{"Sha256WithoutFile", {"sha256"}},
                                         UsageCase{"Sha256WithTwoFiles", {"sha256", "a", "b"}},
                                         UsageCase{"EnvUnknownOption", {"env", "--dir", "x"}},
                                         UsageCase{"EnvWithoutDirectory", {"env", "--install-dir"}},
                                         UsageCase{"ManifestWithoutDirectory", {"manifest"}},
                                         UsageCase{"DiscoverWithExtra", {"discover", "x"}},
                                         UsageCase{"BundleWithoutSize",
                                                   {"bundle", "--installer", "a", "--version",
                                                    "1.0.0", "--sha256", "x"}},
                                         UsageCase{"BundleWithBadSize",
                                                   {"bundle", "--installer", "a", "--version",
                                                    "1.0.0", "--sha256", "x", "--bytes", "-1"}},
                                         UsageCase{"InUseWithoutFile", {"in-use"}},
                                         UsageCase{"DownloadMirrorWithoutValue",
                                                   {"download", "--url", "u", "--sha256", "x",
                                                    "--bytes", "1", "--name", "f", "--mirror"}},
                                         UsageCase{"DownloadWithoutUrl",
                                                   {"download", "--mirror", "m", "--sha256", "x",
                                                    "--bytes", "1", "--name", "f"}},
                                         UsageCase{"InUseWithTwoFiles", {"in-use", "a", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RepeatedCase {
  const char* name;
  std::vector<std::string> args;
  // values is nullopt where take_repeated_option must fail, and in that case rest is not checked.
  std::optional<std::vector<std::string>> values;
  std::vector<std::string> rest;
};

class RepeatedOptionTest : public testing::TestWithParam<RepeatedCase> {};

TEST_P(RepeatedOptionTest, TakesEveryValueAndKeepsTheOtherPairs) {
  std::vector<std::string> args = GetParam().args;
  // The call removes each option and its value from args in place and returns the values in order;
  // rest is what must remain.
  EXPECT_EQ(take_repeated_option(args, "--mirror"), GetParam().values);
  if (GetParam().values) {
    EXPECT_EQ(args, GetParam().rest);
  }
}

// None returns an empty vector, not nullopt, so a missing option is told apart from a failure.
// MissingValue ends with the option and no value after it, which makes the call return nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RepeatedOptionTest,
    testing::Values(
        RepeatedCase{"None",
                     {"download", "--url", "u"},
                     std::vector<std::string>{},
                     {"download", "--url", "u"}},
        RepeatedCase{"TwoInOrder",
                     {"download", "--mirror", "a", "--url", "u", "--mirror", "b"},
                     std::vector<std::string>{"a", "b"},
                     {"download", "--url", "u"}},
        // A value that looks like the option is still a value of the pair
        // before it, as parse_options reads pairs.
        RepeatedCase{"NameAsValue",
                     {"download", "--url", "--mirror"},
                     std::vector<std::string>{},
                     {"download", "--url", "--mirror"}},
        RepeatedCase{"MissingValue", {"download", "--url", "u", "--mirror"}, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::diag

/*
 * Exercises fetch_bootstrap_policy_from against FakeHttp, which hands out scripted answers in
 * order and records each request. A fetch sends one GET for the policy at the origin's
 * /v1/bootstrap path, then a HEAD to the installer URL when the policy leaves installerBytes null
 * or absent. The first request is sent once more, after a pause, only when it reached no server,
 * and each failure text carries the prefix of the step that failed. The fixture's fetch records
 * pauses instead of sleeping. SignedPolicyFetchTest fills PolicyTrust with a pinned key, an
 * in-memory serial record, a fixed clock and a scripted verifier, to check how signature checks,
 * replay checks and record keeping are ordered.
 */
#include "network/bootstrap_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fake_http.h"
#include "platform/base64.h"

namespace velmo {
namespace {

// Lower-case here; the accepted release reports it upper-cased.
constexpr char kDigest[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The percent-encoded UTF-8 in the file name must reach the HEAD request's path unchanged.
constexpr char kInstallerUrl[] =
    "https://localhost/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.4.0.exe";

// installer_bytes is spliced in raw, so callers pass a whole member with its trailing comma, or ""
// to leave the field out entirely.
std::string policy_json(const std::string& installer_bytes) {
  return std::string(R"({"currentVersion":"0.0.0","minSupportedVersion":"1.0.0",)") +
         R"("latestVersion":"1.4.0","downloadUrl":")" + kInstallerUrl + R"(",)" +
         R"("updateSha256":")" + kDigest + R"(",)" + installer_bytes +
         R"("target":"windows","arch":"x86_64"})";
}

class BootstrapPolicyFetchTest : public testing::Test {
 protected:
  // Pauses are recorded instead of waited out.
  Result<VerifiedRelease> fetch(
      std::string_view origin = "https://localhost",
      std::chrono::steady_clock::duration retry_pause = kPolicyRetryPause) {
    // The recording lambda replaces the real wait, so pauses_ shows each pause the fetch asked
    // for, and the tests take no time.
    return fetch_bootstrap_policy_from(
        origin, trust_, http_.opener(), retry_pause,
        [this](std::chrono::steady_clock::duration pause) { pauses_.push_back(pause); });
  }
  test::FakeHttp http_;
  std::vector<std::chrono::steady_clock::duration> pauses_;
  // Default-constructed here, and the plain unsigned policy_json bodies are accepted with it;
  // SignedPolicyFetchTest fills it with keys and callbacks.
  PolicyTrust trust_;
};

TEST_F(BootstrapPolicyFetchTest, ValidPolicyGivesTheRelease) {
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":1234,)")});
  // The origin's host and explicit port must carry over into the request, as checked below.
  auto release = fetch("https://policy.example.invalid:8443");
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->latest_version, "1.4.0");
  EXPECT_EQ(release->download_url, kInstallerUrl);
  EXPECT_EQ(release->sha256, "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(release->installer_bytes, 1234u);
  ASSERT_EQ(http_.requests().size(), 1u);
  const HttpRequest& request = http_.requests()[0];
  EXPECT_EQ(request.verb, "GET");
  EXPECT_EQ(request.host, "policy.example.invalid");
  EXPECT_EQ(request.port, 8443);
  EXPECT_TRUE(request.secure);
  EXPECT_EQ(request.path, "/v1/bootstrap?version=0.0.0&target=windows&arch=x86_64");
  EXPECT_EQ(request.timeouts.resolve, 10000u);
  EXPECT_EQ(request.timeouts.send, 15000u);
  EXPECT_EQ(request.timeouts.receive, 30000u);
  EXPECT_FALSE(request.range_offset.has_value());
}

TEST_F(BootstrapPolicyFetchTest, MissingSizeIsProbedWithHead) {
  // With installerBytes null, the size comes from the second answer's Content-Length.
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":null,)")});
  http_.answer({.status = 200, .content_length = 5555});
  auto release = fetch();
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->installer_bytes, 5555u);
  ASSERT_EQ(http_.requests().size(), 2u);
  EXPECT_EQ(http_.requests()[1].verb, "HEAD");
  EXPECT_EQ(http_.requests()[1].path,
            "/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.4.0.exe");
}

// A scripted answer and the message the fetch must end with.
struct FailureCase {
  const char* name;
  test::FakeAnswer answer;
  const char* message;
};

class SizeProbeFailureTest : public BootstrapPolicyFetchTest,
                             public testing::WithParamInterface<FailureCase> {};

TEST_P(SizeProbeFailureTest, FailsWithThePrefixedProbeMessage) {
  // An empty argument omits installerBytes, so every case reaches the probe. The probe's own
  // failure text then gets the probe prefix, not the service prefix.
  http_.answer({.status = 200, .body = policy_json("")});
  http_.answer(GetParam().answer);
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    SizeProbeFailureTest,
    testing::Values(FailureCase{"NoContentLength",
                                {.status = 200},
                                "读取正式安装包大小失败：安装包服务器没有返回有效文件大小。"},
                    FailureCase{"ZeroContentLength",
                                {.status = 200, .content_length = 0},
                                "读取正式安装包大小失败：安装包服务器没有返回有效文件大小。"},
                    FailureCase{"NotFound",
                                {.status = 404, .content_length = 10},
                                "读取正式安装包大小失败：安装包服务器返回 HTTP 404。"},
                    FailureCase{"SendFailed",
                                {.open_error = "发送安装包检测请求失败，错误码 12029。"},
                                "读取正式安装包大小失败：发送安装包检测请求失败，错误码 12029。"}),
    [](const auto& info) { return std::string(info.param.name); });

class PolicyTransportTest : public BootstrapPolicyFetchTest,
                            public testing::WithParamInterface<FailureCase> {};

TEST_P(PolicyTransportTest, FailsWithTheServicePrefix) {
  // Twice: a request that could not connect is sent once more.
  http_.answer(GetParam().answer);
  // Two answers are scripted, but only the open_error cases use the second; a status answer ends
  // the fetch after one request.
  http_.answer(GetParam().answer);
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), GetParam().message);
  const size_t requests = GetParam().answer.open_error ? 2 : 1;
  EXPECT_EQ(http_.requests().size(), requests);
}

TEST_F(BootstrapPolicyFetchTest, NoConnectionOnceThenTheSecondRequestAnswers) {
  http_.answer({.open_error = "发送更新策略请求失败，错误码 12029。"});
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->installer_bytes, 1234u);
  ASSERT_EQ(http_.requests().size(), 2u);
  EXPECT_EQ(http_.requests()[1].path, http_.requests()[0].path);
  // Exactly one pause of kPolicyRetryPause comes between the two requests.
  EXPECT_EQ(pauses_, (std::vector<std::chrono::steady_clock::duration>{kPolicyRetryPause}));
}

TEST_F(BootstrapPolicyFetchTest, NoConnectionTwiceGivesTheSecondFailure) {
  http_.answer({.open_error = "连接更新策略服务器失败，错误码 12007。"});
  http_.answer({.open_error = "发送更新策略请求失败，错误码 12029。"});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  // It is the second failure's text that is reported, under the service prefix, not the first one.
  EXPECT_EQ(release.error(), "连接正式更新服务失败：发送更新策略请求失败，错误码 12029。");
  EXPECT_EQ(http_.requests().size(), 2u);
  EXPECT_EQ(pauses_.size(), 1u);
}

// Only a request that reached no server at all is sent again: any other
// failure would come back the same, two seconds later.
struct RetryCase {
  const char* name;
  std::string first_failure;
  bool sent_again;
};

class PolicyRetryTest : public BootstrapPolicyFetchTest,
                        public testing::WithParamInterface<RetryCase> {};

TEST_P(PolicyRetryTest, SendsAgainOnlyWhenNoServerWasReached) {
  http_.answer({.open_error = GetParam().first_failure});
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  if (GetParam().sent_again) {
    ASSERT_TRUE(release.has_value()) << release.error();
    EXPECT_EQ(http_.requests().size(), 2u);
    EXPECT_EQ(pauses_.size(), 1u);
  } else {
    ASSERT_FALSE(release.has_value());
    EXPECT_EQ(release.error(), "连接正式更新服务失败：" + GetParam().first_failure);
    EXPECT_EQ(http_.requests().size(), 1u);
    EXPECT_TRUE(pauses_.empty());
  }
}

// Send-step and connect-step failures in the first four cases are retried. Secure-channel refusal,
// receive-step failures and the proxy password refusal each fail at once, without a pause.
INSTANTIATE_TEST_SUITE_P(
    Table,
    PolicyRetryTest,
    testing::Values(
        RetryCase{"NameNotResolved", "发送更新策略请求失败，错误码 12007。", true},
        RetryCase{"CannotConnect", "发送更新策略请求失败，错误码 12029。", true},
        RetryCase{"ConnectTimedOut", "发送更新策略请求失败，错误码 12002。", true},
        RetryCase{"NoNameAtTheConnectStep", "连接更新策略服务器失败，错误码 12007。", true},
        RetryCase{"SecureChannelRefused", "发送更新策略请求失败，错误码 12175。", false},
        RetryCase{"SlowAnswer", "接收更新策略响应失败，错误码 12002。", false},
        RetryCase{"ConnectionResetAfterSending", "接收更新策略响应失败，错误码 12030。", false},
        RetryCase{
            "ProxyWantsAPassword",
            "代理服务器 proxy.corp 需要用户名和密码，安装助手不会发送密码。请联系网络管理员。",
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// Launch mode waits only a few seconds for the policy: its second request
// goes at once.
TEST_F(BootstrapPolicyFetchTest, WithoutAPauseTheSecondRequestGoesAtOnce) {
  http_.answer({.open_error = "发送更新策略请求失败，错误码 12029。"});
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":1234,)")});
  // A zero pause skips the pause callback entirely rather than calling it with zero, so pauses_
  // stays empty.
  auto release = fetch("https://localhost", std::chrono::steady_clock::duration::zero());
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(http_.requests().size(), 2u);
  EXPECT_TRUE(pauses_.empty());
}

// Launch mode bounds asking the user's proxy script by its own deadline:
// the policy request and the size probe both carry it.
TEST_F(BootstrapPolicyFetchTest, DiscoveryDeadlineReachesEveryRequest) {
  http_.answer({.status = 200, .body = policy_json("")});
  http_.answer({.status = 200, .content_length = 4321});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // The deadline comes from wrapping the opener with with_proxy_discovery_deadline, and no pause
  // callback is passed. Both the GET and the HEAD probe must carry it.
  auto release = fetch_bootstrap_policy_from(
      "https://localhost", PolicyTrust{}, with_proxy_discovery_deadline(http_.opener(), deadline),
      std::chrono::steady_clock::duration::zero());
  ASSERT_TRUE(release.has_value()) << release.error();
  ASSERT_EQ(http_.requests().size(), 2u);
  for (const HttpRequest& request : http_.requests()) {
    EXPECT_EQ(request.proxy_discovery_deadline, deadline) << request.verb;
  }
}

TEST_F(BootstrapPolicyFetchTest, RequestsCarryNoDiscoveryDeadlineByDefault) {
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_TRUE(release.has_value()) << release.error();
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_FALSE(http_.requests()[0].proxy_discovery_deadline.has_value());
}

TEST_F(BootstrapPolicyFetchTest, AnsweredRequestIsNotSentAgain) {
  // A 503 with a body is an answer from a server, so it is reported under the service prefix and
  // not sent again.
  http_.answer({.status = 503, .body = "busy"});
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "连接正式更新服务失败：更新策略服务器返回 HTTP 503。");
  EXPECT_EQ(http_.requests().size(), 1u);
  EXPECT_TRUE(pauses_.empty());
}

// Statuses other than 200 and an empty 200 body all fail under the service prefix. OverLimit's
// 262145 spaces arrive in 65536-byte chunks, so no single read holds the whole body.
INSTANTIATE_TEST_SUITE_P(
    Table,
    PolicyTransportTest,
    testing::Values(FailureCase{"NoContent",
                                {.status = 204},
                                "连接正式更新服务失败：更新策略服务器返回 HTTP 204。"},
                    FailureCase{"NotModified",
                                {.status = 304},
                                "连接正式更新服务失败：更新策略服务器返回 HTTP 304。"},
                    FailureCase{"NotFound",
                                {.status = 404, .body = "<html>"},
                                "连接正式更新服务失败：更新策略服务器返回 HTTP 404。"},
                    FailureCase{"EmptyBody",
                                {.status = 200},
                                "连接正式更新服务失败：更新策略服务器返回了空响应。"},
                    FailureCase{"SendFailed",
                                {.open_error = "发送更新策略请求失败，错误码 12029。"},
                                "连接正式更新服务失败：发送更新策略请求失败，错误码 12029。"},
                    FailureCase{"ReadFailed",
                                {.status = 200, .body = "{\"a\":1}", .read_error_after = 0},
                                "连接正式更新服务失败：下载数据失败，错误码 12030。"},
                    FailureCase{"OverLimit",
                                {.status = 200, .body = std::string(262145, ' '), .chunk = 65536},
                                "连接正式更新服务失败：更新策略响应过大。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootstrapPolicyFetchTest, BodyOfExactlyTheLimitIsAccepted) {
  std::string body = policy_json(R"("installerBytes":7,)");
  // Trailing spaces pad the valid JSON out to exactly kPolicyBodyLimit, so the parser must accept
  // whitespace after the object.
  body.resize(kPolicyBodyLimit, ' ');
  http_.answer({.status = 200, .body = body, .chunk = 100000});
  auto release = fetch();
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->installer_bytes, 7u);
}

// Parse errors and validation errors come back without the connection prefix.
TEST_F(BootstrapPolicyFetchTest, FormatErrorHasNoPrefix) {
  http_.answer({.status = 200, .body = "{not json"});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "正式更新策略格式无效，已停止当前操作。");
}

TEST_F(BootstrapPolicyFetchTest, ValidationErrorHasNoPrefix) {
  // installerBytes 0 is refused as invalid rather than probed with HEAD, so only one request goes
  // out.
  std::string body = policy_json(R"("installerBytes":0,)");
  http_.answer({.status = 200, .body = body});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "正式安装包大小无效。");
  EXPECT_EQ(http_.requests().size(), 1u);
}

// The origin's scheme is checked before anything is sent.
TEST_F(BootstrapPolicyFetchTest, BadOriginFailsBeforeAnyRequest) {
  auto release = fetch("ftp://localhost");
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "连接正式更新服务失败：下载地址必须是 HTTP 或 HTTPS。");
  EXPECT_TRUE(http_.requests().empty());
}

// A build with keys, this computer's record in memory and a verifier that
// answers as told and remembers what it was asked to verify.
class SignedPolicyFetchTest : public BootstrapPolicyFetchTest {
 protected:
  // The fixed clock lies after the record's serial 1764990000 and the policy's serial 1764999000,
  // and before the policy's expiry 1767000000.
  static constexpr uint64_t kClock = 1'765'000'000;

  SignedPolicyFetchTest() {
    // The verifier below ignores the key bytes, so the 65 bytes only need to be present.
    trust_.keys = {PinnedPolicyKey{"k1", std::vector<uint8_t>(65, 4)}};
    // Returns the stored record, or fails with read_error_ when that is set.
    trust_.read_record = [this]() -> Result<PolicyTrustRecord> {
      if (!read_error_.empty()) {
        return fail(read_error_);
      }
      return stored_;
    };
    // keeps_ counts every call, including ones that fail, so tests can tell "not asked" apart from
    // "asked and failed".
    trust_.keep_record = [this](const PolicyTrustRecord& record) -> Status {
      ++keeps_;
      if (!keep_error_.empty()) {
        return fail(keep_error_);
      }
      stored_ = record;
      return ok();
    };
    trust_.now = [] { return kClock; };
    // The verifier ignores the key and signature bytes, records the signed message and answers
    // signature_holds_.
    trust_.verify = [this](std::span<const uint8_t>, std::string_view message,
                           std::span<const uint8_t>) {
      verified_messages_.emplace_back(message);
      return signature_holds_;
    };
  }

  static std::string signed_policy_json(const std::string& installer_bytes) {
    std::string json = policy_json(installer_bytes);
    // pop_back drops the closing brace, so the signature fields can be appended inside the same
    // object.
    json.pop_back();
    return json + R"(,"keyId":"k1","serial":1764999000,"expires":1767000000,"signature":")" +
           encode_base64(std::vector<uint8_t>(64, 7)) + R"("})";
  }

  // highest_serial starts below the policy's serial 1764999000, so the policy counts as new unless
  // a test raises it.
  PolicyTrustRecord stored_{1764990000, {}};
  std::string read_error_;
  std::string keep_error_;
  int keeps_ = 0;
  bool signature_holds_ = true;
  std::vector<std::string> verified_messages_;
};

TEST_F(SignedPolicyFetchTest, SignedPolicyIsAcceptedAndItsSerialKept) {
  http_.answer({.status = 200, .body = signed_policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_TRUE(release.has_value()) << release.error();
  ASSERT_TRUE(release->signature.has_value());
  EXPECT_EQ(*release->signature, (AcceptedPolicySignature{"k1", 1764999000, 1767000000}));
  EXPECT_EQ(stored_.highest_serial, 1764999000u);
  ASSERT_EQ(verified_messages_.size(), 1u);
  // The signed message includes the digest upper-cased, after "\nupdateSha256=".
  EXPECT_NE(verified_messages_[0].find("\nupdateSha256=0123456789ABCDEF"), std::string::npos);
}

TEST_F(SignedPolicyFetchTest, UnsignedPolicyIsRefusedBeforeItsUrlIsAsked) {
  http_.answer({.status = 200, .body = policy_json(R"("installerBytes":null,)")});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), kPolicyUnsignedMessage);
  // Even with installerBytes null, the refusal comes before the HEAD probe, so only one request
  // goes out and nothing is kept.
  EXPECT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(keeps_, 0);
}

TEST_F(SignedPolicyFetchTest, BadSignatureIsRefusedAndNothingKept) {
  signature_holds_ = false;
  http_.answer({.status = 200, .body = signed_policy_json(R"("installerBytes":null,)")});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), kPolicyBadSignatureMessage);
  EXPECT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(keeps_, 0);
}

TEST_F(SignedPolicyFetchTest, ReplayedSerialIsRefused) {
  stored_.highest_serial = 1764999001;
  http_.answer({.status = 200, .body = signed_policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), kPolicyReplayedMessage);
  // A stored serial one above the policy's marks the policy as replayed, and the record is left as
  // it was.
  EXPECT_EQ(stored_.highest_serial, 1764999001u);
}

TEST_F(SignedPolicyFetchTest, UnreadableRecordRefusesThePolicy) {
  read_error_ = "记录损坏";
  http_.answer({.status = 200, .body = signed_policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "记录损坏");
  EXPECT_EQ(keeps_, 0);
}

TEST_F(SignedPolicyFetchTest, PolicyThatFailsValidationKeepsNoRecord) {
  http_.answer({.status = 200, .body = signed_policy_json(R"("installerBytes":null,)")});
  http_.answer({.status = 404});
  // The probe's 404 fails validation after the signature has held, and the serial is still not
  // written: a record is kept only for a policy that was accepted in full.
  auto release = fetch();
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(keeps_, 0);
  EXPECT_EQ(stored_.highest_serial, 1764990000u);
}

TEST_F(SignedPolicyFetchTest, RecordThatCannotBeKeptStillAcceptsThePolicy) {
  keep_error_ = "磁盘已满";
  http_.answer({.status = 200, .body = signed_policy_json(R"("installerBytes":1234,)")});
  auto release = fetch();
  ASSERT_TRUE(release.has_value()) << release.error();
  // A failed keep is attempted once and does not refuse the policy.
  EXPECT_EQ(keeps_, 1);
}

TEST(BuiltInOriginTest, IsAnOriginWithoutPath) {
  const std::string origin = built_in_policy_origin();
  EXPECT_TRUE(origin.starts_with("https://") || origin.starts_with("http://")) << origin;
  // After the scheme's "//" there must be no further slash, so the origin is scheme, host and
  // optional port only.
  EXPECT_EQ(origin.find('/', origin.find("//") + 2), std::string::npos) << origin;
}

}  // namespace
}  // namespace velmo

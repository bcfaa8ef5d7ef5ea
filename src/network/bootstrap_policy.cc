#include "network/bootstrap_policy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "network/download_url.h"
#include "network/policy_document.h"
#include "platform/os_error.h"
#include "platform/proxy_fallback.h"
#include "platform/run_log.h"

#ifndef VELMO_POLICY_ORIGIN
#error "VELMO_POLICY_ORIGIN must be defined by the build"
#endif

namespace velmo {

namespace {

constexpr char kPolicyLogArea[] = "policy";

constexpr char kTransportPrefix[] = "连接正式更新服务失败：";

constexpr HttpTimeouts kPolicyTimeouts{10000, 10000, 15000, 30000};

constexpr HttpStages kPolicyStages{
    .open_session = "初始化更新策略连接失败",
    .connect = "连接更新策略服务器失败",
    .open_request = "创建更新策略请求失败",
    .add_range = "创建更新策略请求失败",
    .send = "发送更新策略请求失败",
    .receive = "接收更新策略响应失败",
    .status = "读取更新策略状态失败",
    .query_data = "读取更新策略数据失败",
    .read_data = "读取更新策略数据失败",
};

constexpr HttpStages kProbeStages{
    .open_session = "初始化安装包检测失败",
    .connect = "连接安装包服务器失败",
    .open_request = "创建安装包检测请求失败",
    .add_range = "创建安装包检测请求失败",
    .send = "发送安装包检测请求失败",
    .receive = "接收安装包检测响应失败",
    .status = "读取安装包检测状态失败",
    .query_data = "读取安装包检测状态失败",
    .read_data = "读取安装包检测状态失败",
};

HttpRequest make_request(std::string_view verb,
                         const ParsedUrl& url,
                         const HttpTimeouts& timeouts,
                         const HttpStages& stages) {
  return HttpRequest{.verb = verb,
                     .host = url.host,
                     .port = url.port,
                     .secure = url.secure,
                     .path = url.path,
                     .range_offset = std::nullopt,
                     .timeouts = timeouts,
                     .stages = stages};
}

// The body, bounded: a server cannot make the assistant hold more than the
// limit, and a body that would exceed it is refused rather than cut.
Result<std::string> read_policy_body(HttpResponse& response) {
  std::string body;
  std::vector<std::byte> buffer(kPolicyReadChunk);
  for (;;) {
    ASSIGN_OR_RETURN(auto available, response.data_available());
    if (available == 0) {
      return body;
    }
    if (body.size() >= kPolicyBodyLimit) {
      return fail("更新策略响应过大。");
    }
    const size_t wanted = static_cast<size_t>(
        std::min<uint64_t>({kPolicyBodyLimit - body.size(), available, kPolicyReadChunk}));
    ASSIGN_OR_RETURN(auto got, response.read(std::span(buffer).first(wanted)));
    if (got == 0) {
      return body;
    }
    body.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
}

// Whether a failed request never reached any server: the name was not
// resolved, no connection came up, or connecting timed out. Only then can
// a link that is just coming up make a second request succeed; a proxy
// that wants a password or a refused secure channel would answer the same
// again.
bool reached_no_server(std::string_view message, const HttpStages& stages) {
  for (const std::string_view stage : {stages.connect, stages.send}) {
    for (const uint32_t code :
         {kHttpErrorNameNotResolved, kHttpErrorCannotConnect, kHttpErrorTimeout}) {
      if (message == format_stage_error(stage, code)) {
        return true;
      }
    }
  }
  return false;
}

// Opens the policy request. A request that could not connect never
// reached the service, so sending it once more is safe; the second failure
// is the one reported.
Result<std::unique_ptr<HttpResponse>> open_policy_request(
    const HttpRequest& request,
    const HttpOpener& open,
    std::chrono::steady_clock::duration retry_pause,
    const Sleeper& sleep) {
  Result<std::unique_ptr<HttpResponse>> response = open(request);
  if (response || !reached_no_server(response.error(), request.stages)) {
    return response;
  }
  log_error(kPolicyLogArea, response.error() + " 再试一次。");
  if (retry_pause > std::chrono::steady_clock::duration::zero()) {
    sleep(retry_pause);
  }
  return open(request);
}

// Steps up to the complete body; every failure here is a transport failure.
Result<std::string> fetch_policy_body(std::string_view origin,
                                      const HttpOpener& open,
                                      std::chrono::steady_clock::duration retry_pause,
                                      const Sleeper& sleep) {
  ASSIGN_OR_RETURN(auto url, parse_download_url(std::string(origin) + kPolicyPathAndQuery));
  ASSIGN_OR_RETURN(auto response,
                   open_policy_request(make_request("GET", url, kPolicyTimeouts, kPolicyStages),
                                       open, retry_pause, sleep));
  const uint32_t status = response->status();
  if (status != 200) {
    return fail("更新策略服务器返回 HTTP " + std::to_string(status) + "。");
  }
  ASSIGN_OR_RETURN(auto body, read_policy_body(*response));
  if (body.empty()) {
    return fail("更新策略服务器返回了空响应。");
  }
  return body;
}

// This computer's record, then the judgement of the policy's signature
// against it; the record to keep once the policy is accepted.
Result<PolicyTrustRecord> judge_signature(const BootstrapPolicy& policy, const PolicyTrust& trust) {
  ASSIGN_OR_RETURN(const PolicyTrustRecord record, trust.read_record());
  return judge_policy_signature(policy, trust.keys, record, trust.now(), trust.verify);
}

// A record that cannot be written costs only the protection it would have
// added for later policies; the accepted one is still good.
void keep_record(const PolicyTrust& trust, const PolicyTrustRecord& record) {
  if (const Status kept = trust.keep_record(record); !kept) {
    log_error(kPolicyLogArea, "保存已接受的更新策略记录失败：" + kept.error());
  }
}

Result<VerifiedRelease> fetch_and_validate(std::string_view origin,
                                           const PolicyTrust& trust,
                                           const HttpOpener& open,
                                           std::chrono::steady_clock::duration retry_pause,
                                           const Sleeper& sleep) {
  auto body = fetch_policy_body(origin, open, retry_pause, sleep);
  if (!body) {
    return fail(kTransportPrefix + body.error());
  }
  ASSIGN_OR_RETURN(auto policy, parse_bootstrap_policy(*body));
  if (trust.keys.empty()) {
    return validate_bootstrap_policy(
        policy, [&open](const std::string& url) { return probe_installer_size(url, open); });
  }
  // Nothing of a policy is used, not even its URLs for a size probe, before
  // its signature holds.
  ASSIGN_OR_RETURN(const PolicyTrustRecord record, judge_signature(policy, trust));
  ASSIGN_OR_RETURN(VerifiedRelease release,
                   validate_bootstrap_policy(policy, [&open](const std::string& url) {
                     return probe_installer_size(url, open);
                   }));
  keep_record(trust, record);
  const PolicySignatureFields& fields = policy.signature;
  release.signature = AcceptedPolicySignature{*fields.key_id, *fields.serial, *fields.expires};
  return release;
}

std::string accepted_line(const VerifiedRelease& release) {
  std::string accepted = "接受策略：版本 " + release.latest_version + "，安装包 " +
                         release.download_url + "，" + std::to_string(release.installer_bytes) +
                         " 字节，SHA-256 " + release.sha256;
  for (const std::string& mirror : release.mirrors) {
    accepted += "，镜像 " + mirror;
  }
  if (release.signature) {
    accepted += "，签名密钥 " + release.signature->key_id + "，序号 " +
                std::to_string(release.signature->serial) + "，有效期至 " +
                std::to_string(release.signature->expires);
  }
  return accepted;
}

}  // namespace

std::string built_in_policy_origin() {
  return VELMO_POLICY_ORIGIN;
}

Result<VerifiedRelease> fetch_bootstrap_policy(const PolicyTrust& trust) {
  return fetch_bootstrap_policy_from(built_in_policy_origin(), trust);
}

Result<VerifiedRelease> fetch_bootstrap_policy_for_launch(
    std::string_view origin,
    std::chrono::steady_clock::time_point answer_by,
    const PolicyTrust& trust) {
  return fetch_bootstrap_policy_from(origin, trust,
                                     with_proxy_discovery_deadline(open_http, answer_by),
                                     std::chrono::steady_clock::duration::zero());
}

HttpOpener with_proxy_discovery_deadline(HttpOpener open,
                                         std::chrono::steady_clock::time_point deadline) {
  return [open = std::move(open), deadline](const HttpRequest& request) {
    HttpRequest bounded = request;
    bounded.proxy_discovery_deadline = deadline;
    return open(bounded);
  };
}

Result<VerifiedRelease> fetch_bootstrap_policy_from(std::string_view origin,
                                                    const PolicyTrust& trust,
                                                    const HttpOpener& open,
                                                    std::chrono::steady_clock::duration retry_pause,
                                                    const Sleeper& sleep) {
  log_event(kPolicyLogArea, "请求 " + std::string(origin) + kPolicyPathAndQuery);
  Result<VerifiedRelease> release = fetch_and_validate(origin, trust, open, retry_pause, sleep);
  if (!release) {
    log_error(kPolicyLogArea, release.error());
    return release;
  }
  log_event(kPolicyLogArea, accepted_line(*release));
  return release;
}

Result<uint64_t> probe_installer_size(std::string_view url_text, const HttpOpener& open) {
  ASSIGN_OR_RETURN(auto url, parse_download_url(url_text));
  ASSIGN_OR_RETURN(auto response, open(make_request("HEAD", url, kPolicyTimeouts, kProbeStages)));
  const uint32_t status = response->status();
  if (status != 200) {
    return fail("安装包服务器返回 HTTP " + std::to_string(status) + "。");
  }
  const std::optional<uint32_t> length = response->content_length();
  if (!length || *length == 0) {
    return fail("安装包服务器没有返回有效文件大小。");
  }
  return *length;
}

}  // namespace velmo

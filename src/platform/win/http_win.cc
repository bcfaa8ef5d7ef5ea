#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <expected>
#include <string>

#include "platform/http.h"
#include "platform/os_error.h"
#include "platform/proxy_credentials.h"
#include "platform/proxy_fallback.h"
#include "platform/proxy_memory.h"
#include "platform/run_log.h"
#include "platform/secure_protocols.h"
#include "platform/win/handles.h"
#include "platform/win/proxy_logon_win.h"
#include "platform/win/user_proxy_win.h"
#include "platform/win/wide.h"

namespace velmo {

namespace {

static_assert(kSecureProtocolTls12 == WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);
static_assert(kSecureProtocolTls13 == WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3);
static_assert(kHttpErrorTimeout == ERROR_WINHTTP_TIMEOUT);
static_assert(kHttpErrorNameNotResolved == ERROR_WINHTTP_NAME_NOT_RESOLVED);
static_assert(kHttpErrorCannotConnect == ERROR_WINHTTP_CANNOT_CONNECT);
static_assert(kHttpErrorAutoProxyService == ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR);
static_assert(kHttpErrorBadAutoProxyScript == ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT);
static_assert(kHttpErrorUnableToDownloadScript == ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT);
static_assert(kHttpErrorAutodetectionFailed == ERROR_WINHTTP_AUTODETECTION_FAILED);
static_assert(kAuthSchemeBasic == WINHTTP_AUTH_SCHEME_BASIC);
static_assert(kAuthSchemeNtlm == WINHTTP_AUTH_SCHEME_NTLM);
static_assert(kAuthSchemePassport == WINHTTP_AUTH_SCHEME_PASSPORT);
static_assert(kAuthSchemeDigest == WINHTTP_AUTH_SCHEME_DIGEST);
static_assert(kAuthSchemeNegotiate == WINHTTP_AUTH_SCHEME_NEGOTIATE);

constexpr DWORD kStatusProxyAuthRequired = 407;

OsStatus set_secure_protocols(HINTERNET session, uint32_t protocols) {
  DWORD value = protocols;
  if (!::WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &value, sizeof(value))) {
    return std::unexpected(last_os_error());
  }
  return {};
}

class WinHttpResponse : public HttpResponse {
 public:
  WinHttpResponse(UniqueInternet session,
                  UniqueInternet connection,
                  UniqueInternet request,
                  uint32_t status,
                  const HttpStages& stages)
      : session_(std::move(session)),
        connection_(std::move(connection)),
        request_(std::move(request)),
        status_(status),
        stages_(stages) {}

  ~WinHttpResponse() override {
    // Request, then connection, then session.
    request_.reset();
    connection_.reset();
    session_.reset();
  }

  uint32_t status() const override { return status_; }

  std::optional<uint32_t> content_length() override {
    DWORD length = 0;
    DWORD size = sizeof(length);
    if (!::WinHttpQueryHeaders(
            request_.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX)) {
      return std::nullopt;
    }
    return length;
  }

  Result<uint64_t> data_available() override {
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request_.get(), &available)) {
      return fail(format_os_error(stages_.query_data));
    }
    return available;
  }

  Result<size_t> read(std::span<std::byte> buffer) override {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(buffer.size(), MAXDWORD));
    DWORD got = 0;
    if (!::WinHttpReadData(request_.get(), buffer.data(), wanted, &got)) {
      return fail(format_os_error(stages_.read_data));
    }
    return static_cast<size_t>(got);
  }

 private:
  UniqueInternet session_;
  UniqueInternet connection_;
  UniqueInternet request_;
  uint32_t status_;
  HttpStages stages_;
};

}  // namespace

namespace {

// A route that did not give a response: the message its failure would
// show, and whether another route may still reach the server.
struct RouteFailure {
  std::string message;
  bool try_next = false;
};

template <typename T>
using RouteResult = std::expected<T, RouteFailure>;

// The failure of the step that just failed, read from the thread's last
// error before anything else can overwrite it.
RouteFailure step_failure(std::string_view stage, HttpFailureStage where) {
  const uint32_t code = ::GetLastError();
  return RouteFailure{format_stage_error(stage, code), calls_for_other_route(where, code)};
}

UniqueInternet open_session(const ProxyRoute& route) {
  const std::wstring agent = to_wide(kUserAgent);
  switch (route.kind) {
    case ProxyRoute::Kind::kSystemDefault:
      return UniqueInternet(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    case ProxyRoute::Kind::kDirect:
      return UniqueInternet(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    case ProxyRoute::Kind::kNamed:
      break;
  }
  const std::wstring proxy = to_wide(route.proxy);
  const std::wstring bypass = to_wide(route.bypass);
  return UniqueInternet(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                      bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(),
                                      0));
}

// Sends the request and reads the status line of its response.
RouteResult<DWORD> send_for_status(HINTERNET request, const HttpStages& stages) {
  if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0)) {
    return std::unexpected(step_failure(stages.send, HttpFailureStage::kSend));
  }
  if (!::WinHttpReceiveResponse(request, nullptr)) {
    return std::unexpected(step_failure(stages.receive, HttpFailureStage::kAfterSend));
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return std::unexpected(step_failure(stages.status, HttpFailureStage::kAfterSend));
  }
  return status;
}

// A proxy of the user's settings asked who we are. It gets the logged-on
// user's identity through an integrated scheme, with null name and password
// so that WinHTTP takes the logon session's own (at its default logon
// level); a proxy that wants a password is told nothing and named to the
// user. A proxy found only by automatic detection gets nothing, and the
// next route is tried.
RouteResult<DWORD> answer_proxy_challenge(HINTERNET request,
                                          ProxySource source,
                                          const ProxyRoute& route,
                                          const HttpStages& stages) {
  const std::string password_message = proxy_needs_password_message(first_proxy_host(route.proxy));
  if (!may_offer_logon_credentials(source)) {
    return std::unexpected(RouteFailure{password_message, true});
  }
  DWORD offered = 0;
  DWORD first = 0;
  DWORD target = 0;
  if (!::WinHttpQueryAuthSchemes(request, &offered, &first, &target)) {
    return std::unexpected(RouteFailure{password_message, false});
  }
  const std::optional<uint32_t> scheme = integrated_scheme(offered);
  if (!scheme) {
    return std::unexpected(RouteFailure{password_message, false});
  }
  if (!offer_logon_to_proxy(request, *scheme)) {
    return std::unexpected(step_failure(stages.send, HttpFailureStage::kAfterSend));
  }
  RouteResult<DWORD> status = send_for_status(request, stages);
  if (status && *status == kStatusProxyAuthRequired) {
    return std::unexpected(RouteFailure{password_message, false});
  }
  return status;
}

// The whole request over one route.
RouteResult<std::unique_ptr<HttpResponse>> open_over(const HttpRequest& request,
                                                     ProxySource source,
                                                     const ProxyRoute& route) {
  const HttpStages& stages = request.stages;
  UniqueInternet session = open_session(route);
  if (!session) {
    return std::unexpected(step_failure(stages.open_session, HttpFailureStage::kBeforeSend));
  }
  const HttpTimeouts& t = request.timeouts;
  ::WinHttpSetTimeouts(session.get(), static_cast<int>(t.resolve), static_cast<int>(t.connect),
                       static_cast<int>(t.send), static_cast<int>(t.receive));
  if (request.secure) {
    const Status offered = offer_secure_protocols(
        [&session](uint32_t protocols) { return set_secure_protocols(session.get(), protocols); },
        stages.send);
    if (!offered) {
      return std::unexpected(RouteFailure{offered.error(), false});
    }
  }

  UniqueInternet connection(
      ::WinHttpConnect(session.get(), to_wide(request.host).c_str(), request.port, 0));
  if (!connection) {
    return std::unexpected(step_failure(stages.connect, HttpFailureStage::kBeforeSend));
  }

  const std::wstring verb = to_wide(request.verb);
  const std::wstring path = to_wide(request.path);
  UniqueInternet handle(::WinHttpOpenRequest(connection.get(), verb.c_str(), path.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             request.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!handle) {
    return std::unexpected(step_failure(stages.open_request, HttpFailureStage::kBeforeSend));
  }

  if (request.range_offset) {
    const std::wstring header = L"Range: bytes=" + std::to_wstring(*request.range_offset) + L"-";
    if (!::WinHttpAddRequestHeaders(handle.get(), header.c_str(), static_cast<DWORD>(-1),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return std::unexpected(step_failure(stages.add_range, HttpFailureStage::kBeforeSend));
    }
  }

  RouteResult<DWORD> status = send_for_status(handle.get(), stages);
  // Only a proxy of the user's settings is answered here: the system
  // default's 407 reaches the caller as the status it is, as it always has.
  if (status && *status == kStatusProxyAuthRequired && route.kind == ProxyRoute::Kind::kNamed) {
    status = answer_proxy_challenge(handle.get(), source, route, stages);
  }
  if (!status) {
    return std::unexpected(std::move(status.error()));
  }
  return std::make_unique<WinHttpResponse>(std::move(session), std::move(connection),
                                           std::move(handle), *status, stages);
}

constexpr char kHttpLogArea[] = "proxy";

std::string request_url(const HttpRequest& request) {
  return (request.secure ? "https://" : "http://") + request.host + ":" +
         std::to_string(request.port) + request.path;
}

// How `source` routes this request; nothing when it has no route now (the
// script or detection failed or ran out of time).
std::optional<ProxyRoute> route_from(ProxySource source,
                                     const UserProxyConfig& settings,
                                     const HttpRequest& request) {
  switch (source) {
    case ProxySource::kSystemDefault:
      return ProxyRoute{};
    case ProxySource::kNamedProxy:
      return named_proxy_route(settings, request.host);
    case ProxySource::kScriptUrl:
    case ProxySource::kAutoDetect:
      break;
  }
  const auto now = std::chrono::steady_clock::now();
  auto deadline = now + kProxyDiscoveryLimit;
  if (request.proxy_discovery_deadline) {
    deadline = std::min(deadline, *request.proxy_discovery_deadline);
  }
  if (deadline <= now) {
    return std::nullopt;
  }
  return discover_proxy_route(ProxyDiscovery{.source = source,
                                             .url = request_url(request),
                                             .script_url = settings.script_url,
                                             .deadline = deadline});
}

// Kept out of open_http, whose response handling the compiler otherwise
// inlines into a false "free of a non-heap object" warning.
[[gnu::noinline]] void log_default_route_failed(const std::string& message) {
  log_error(kHttpLogArea, message + " 改用本账户的代理设置。");
}

[[gnu::noinline]] void log_no_route(ProxySource source) {
  log_event(kHttpLogArea, std::string(proxy_source_text(source)) + "：没有给出路线");
}

[[gnu::noinline]] void log_route_worked(ProxySource source) {
  log_event(kHttpLogArea,
            std::string("经") + proxy_source_text(source) + "连接成功，本次运行后续请求先用它");
}

[[gnu::noinline]] void log_route_failed(ProxySource source, const std::string& message) {
  log_error(kHttpLogArea, std::string(proxy_source_text(source)) + "：" + message);
}

}  // namespace

// The routes in the order proxy_candidates gives, the remembered one first.
// The settings are read only once the first route failed, so a network on
// which the default works pays nothing for them. When no route reaches the
// server, the message is the system default's: it is the one the user got
// before the settings were consulted and the one that describes the
// machine's own connection, where the later routes' failures only describe
// settings the user may not even know are there.
Result<std::unique_ptr<HttpResponse>> open_http(const HttpRequest& request) {
  const ProxySource first = remembered_proxy_source();
  std::optional<std::string> default_message;
  if (first == ProxySource::kSystemDefault) {
    auto response = open_over(request, ProxySource::kSystemDefault, ProxyRoute{});
    if (response) {
      return std::move(*response);
    }
    if (!response.error().try_next) {
      return fail(std::move(response.error().message));
    }
    default_message = std::move(response.error().message);
    log_default_route_failed(*default_message);
  }
  const UserProxyConfig settings = read_user_proxy_config();
  std::string last_message;
  for (const ProxySource source : proxy_candidates(settings, first)) {
    if (source == ProxySource::kSystemDefault && default_message) {
      continue;
    }
    const std::optional<ProxyRoute> route = route_from(source, settings, request);
    if (!route) {
      log_no_route(source);
      continue;
    }
    auto response = open_over(request, source, *route);
    if (response) {
      if (source != first) {
        log_route_worked(source);
      }
      remember_proxy_source(source);
      return std::move(*response);
    }
    log_route_failed(source, response.error().message);
    if (!response.error().try_next) {
      return fail(std::move(response.error().message));
    }
    if (source == ProxySource::kSystemDefault) {
      default_message = response.error().message;
    }
    last_message = std::move(response.error().message);
  }
  return fail(default_message ? *default_message : last_message);
}

}  // namespace velmo

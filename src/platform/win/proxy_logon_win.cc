/*
 * Answers a proxy's authentication challenge with the logged-on user's identity, through
 * WinHttpSetCredentials or a test replacement.
 */
#include "platform/win/proxy_logon_win.h"

#include <utility>

namespace velmo {

namespace {

SetCredentialsCall g_scripted_set_credentials = nullptr;

}  // namespace

bool offer_logon_to_proxy(HINTERNET request, uint32_t scheme) {
  // Chosen on each call, so a replacement installed or removed takes effect at the next offer.
  const SetCredentialsCall set_credentials =
      g_scripted_set_credentials != nullptr ? g_scripted_set_credentials : ::WinHttpSetCredentials;
  return set_credentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr, nullptr) !=
         FALSE;
}

SetCredentialsCall set_credentials_call_for_testing(SetCredentialsCall call) {
  return std::exchange(g_scripted_set_credentials, call);
}

}  // namespace velmo

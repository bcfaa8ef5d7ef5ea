#ifndef VELMO_PLATFORM_WIN_PROXY_LOGON_WIN_H_
#define VELMO_PLATFORM_WIN_PROXY_LOGON_WIN_H_

#include <windows.h>

#include <winhttp.h>

#include <cstdint>

#include "platform/scoped_seam.h"

namespace velmo {

// Tells WinHTTP to answer the proxy's challenge on `request` with the
// logged-on user's own identity through the integrated `scheme` (Negotiate
// or NTLM): no user name and no password are ever given, so WinHTTP takes
// the logon session's credentials at its default logon level. False with
// the thread's last error set when WinHTTP refuses.
bool offer_logon_to_proxy(HINTERNET request, uint32_t scheme);

// WinHttpSetCredentials, replaceable by tests: answering an integrated
// challenge needs a domain logon that no test machine has, so a test
// records the call and stands in for the token the logon would give.
using SetCredentialsCall = BOOL(WINAPI*)(HINTERNET request,
                                         DWORD targets,
                                         DWORD scheme,
                                         LPCWSTR user_name,
                                         LPCWSTR password,
                                         LPVOID reserved);

// Installs the replacement (nullptr: the system's call) and returns the one
// it replaces. Nothing in the program sets it.
SetCredentialsCall set_credentials_call_for_testing(SetCredentialsCall call);

using ScopedSetCredentialsCall = ScopedSeam<SetCredentialsCall, &set_credentials_call_for_testing>;

}  // namespace velmo

#endif  // VELMO_PLATFORM_WIN_PROXY_LOGON_WIN_H_

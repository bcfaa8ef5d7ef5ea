#ifndef VELMO_PLATFORM_PROXY_MEMORY_H_
#define VELMO_PLATFORM_PROXY_MEMORY_H_

#include "platform/proxy_fallback.h"

namespace velmo {

// The route that last reached a server, for the rest of the process: the
// next request starts with it, so a network that needs the user's proxy
// pays for the failed default once, not on every request. Safe to use from
// any thread. kSystemDefault until a request succeeds another way.
ProxySource remembered_proxy_source();
void remember_proxy_source(ProxySource source);

}  // namespace velmo

#endif  // VELMO_PLATFORM_PROXY_MEMORY_H_

#include "platform/proxy_memory.h"

#include <atomic>

namespace velmo {

namespace {

// The one process-wide slot of the proxy choice.
std::atomic<ProxySource> g_remembered_proxy_source{ProxySource::kSystemDefault};

}  // namespace

ProxySource remembered_proxy_source() {
  return g_remembered_proxy_source.load();
}

void remember_proxy_source(ProxySource source) {
  g_remembered_proxy_source.store(source);
}

}  // namespace velmo

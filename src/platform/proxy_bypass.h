#ifndef VELMO_PLATFORM_PROXY_BYPASS_H_
#define VELMO_PLATFORM_PROXY_BYPASS_H_

#include <string_view>

namespace velmo {

// Whether the user's bypass list sends `host` directly, past the named
// proxy. Entries are separated by ';', ',' or blanks, compared without
// letter case; '*' stands for any run of characters; "<local>" names every
// host without a dot. An entry may carry a scheme ("https://") or a port,
// which the match ignores: the list decides per host, as the settings
// dialog describes it.
bool host_bypasses_proxy(std::string_view bypass_list, std::string_view host);

}  // namespace velmo

#endif  // VELMO_PLATFORM_PROXY_BYPASS_H_

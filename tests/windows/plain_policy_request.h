#ifndef VELMO_TESTS_WINDOWS_PLAIN_POLICY_REQUEST_H_
#define VELMO_TESTS_WINDOWS_PLAIN_POLICY_REQUEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/http.h"

namespace velmo::test {

// A plain-HTTP policy request to HOST:PORT with short time-outs and one
// word per failure stage, for tests that watch which route it takes.
inline HttpRequest plain_policy_request(std::string host, uint16_t port) {
  return HttpRequest{.verb = "GET",
                     .host = std::move(host),
                     .port = port,
                     .secure = false,
                     .path = "/v1/bootstrap",
                     .range_offset = std::nullopt,
                     .timeouts = {5000, 5000, 5000, 5000},
                     .stages = {.open_session = "初始化失败",
                                .connect = "连接失败",
                                .open_request = "创建失败",
                                .add_range = "范围失败",
                                .send = "发送失败",
                                .receive = "接收失败",
                                .status = "状态失败",
                                .query_data = "查询失败",
                                .read_data = "读取失败"}};
}

}  // namespace velmo::test

#endif  // VELMO_TESTS_WINDOWS_PLAIN_POLICY_REQUEST_H_

/*
 * Reads the command line for the usage and unattended switches, and holds the usage text they
 * print. has and the two ask functions look for a switch anywhere after the program path.
 * parse_quiet_options walks the arguments in order and rejects anything it does not expect.
 */
#include "main/quiet_options.h"

#include <algorithm>
#include <string_view>

namespace velmo {

const char kUsageText[] =
    "VelmoQen工作台安装与更新助手\n"
    "\n"
    "用法：\n"
    "  velmo-assistant.exe [--install-dir 路径]\n"
    "      打开安装窗口。\n"
    "  velmo-assistant.exe --quiet [--install-dir 路径] [--log 路径]\n"
    "      无人值守安装或更新：不显示窗口，不等待也不关闭正在运行的工作台，\n"
    "      不重启计算机。未指定安装目录时使用已记录或默认的安装位置。\n"
    "      --log 把运行日志另写一份到一个尚不存在的新文件（须为完整路径）。\n"
    "  velmo-assistant.exe --help | /?\n"
    "      显示本说明。\n"
    "\n"
    "--quiet 的退出码：\n"
    "  0     已安装、已更新，或已是最新版本\n"
    "  3010  已安装，WebView2 运行环境需要重启计算机后生效\n"
    "  1641  已安装，WebView2 安装程序已开始重启计算机\n"
    "  1602  工作台正在运行，更新需要等待它退出\n"
    "  1603  安装失败（原因见运行日志）\n"
    "  1618  另一个安装与更新助手正在运行\n"
    "  1639  命令行无效\n"
    "\n"
    "运行日志：%ProgramData%\\VelmoInstaller\\logs";

namespace {

bool has(const std::vector<std::string>& args, std::string_view wanted) {
  // Starts at index 1 to pass over the program path; min keeps an empty list from starting past
  // its end.
  return std::find(args.begin() + std::min<size_t>(1, args.size()), args.end(), wanted) !=
         args.end();
}

bool is_switch(std::string_view text) {
  return text.starts_with("--");
}

}  // namespace

bool asks_for_usage(const std::vector<std::string>& args) {
  return has(args, "--help") || has(args, "/?");
}

bool asks_for_quiet(const std::vector<std::string>& args) {
  return has(args, "--quiet");
}

std::optional<QuietOptions> parse_quiet_options(const std::vector<std::string>& args) {
  QuietOptions options;
  bool quiet = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A second --quiet is not taken here; it falls through to the unknown case and is refused like
    // any other duplicate.
    if (arg == "--quiet" && !quiet) {
      quiet = true;
      continue;
    }
    std::optional<std::string>* value = nullptr;
    if (arg == "--install-dir") {
      value = &options.install_dir;
    } else if (arg == "--log") {
      value = &options.log_path;
    } else if (arg == "--wait-for-process") {
      value = &options.wait_for_process;
    }
    // Examples: "--quiet --log --install-dir" fails because the value after --log starts with
    // "--"; "--quiet --log a --log b" fails on the second --log.
    if (value == nullptr || value->has_value() || i + 1 >= args.size() || args[i + 1].empty() ||
        is_switch(args[i + 1])) {
      return std::nullopt;
    }
    *value = args[++i];
  }
  if (!quiet) {
    return std::nullopt;
  }
  return options;
}

}  // namespace velmo

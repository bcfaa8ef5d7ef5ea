/*
 * Asks the in-use check about the main program file inside the record's install directory, and
 * fails when no directory is known.
 */
#include "screen/workbench_probe.h"

#include "platform/windows_path.h"
#include "product_files/install_manifest.h"

namespace velmo {

Result<bool> probe_workbench_in_use(const UiState& state, const UiServices& services) {
  if (!state.install_dir) {
    return fail("没有可用的工作台安装目录。");
  }
  return services.query_in_use(join_path(state.install_dir->path, kMainProgramFileName));
}

}  // namespace velmo

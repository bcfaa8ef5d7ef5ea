/*
 * Fills a PipelineServices with the program's real steps: downloads go to the download directory,
 * the carried WebView2 bootstrapper is written out and run, and workbench installs and the
 * launcher go through the given InstallServices. The two-argument run_installation passes these
 * defaults to the three-argument one.
 */
#include "app/pipeline_services.h"

#include "app/webview2_bootstrapper.h"
#include "environment/data_directory.h"
#include "environment/webview2_detection.h"
#include "product_files/install_manifest.h"

namespace velmo {

namespace {

// The download directory is resolved on every call, so failing to get it becomes this download's
// error before any transfer starts.
Result<std::string> download_to_cache(const DownloadItem& item, const DownloadProgress& progress) {
  ASSIGN_OR_RETURN(const std::string directory, download_directory());
  return download_file(item, directory, progress);
}

}  // namespace

PipelineServices pipeline_services(InstallServices install) {
  PipelineServices services;
  services.ensure_workbench_not_running = install.ensure_workbench_not_running;
  // A directory counts as recognised exactly when its install manifest reads; a read error gives
  // false, not an error.
  services.is_recognised_installation = [](const std::string& install_dir) {
    return read_install_manifest(install_dir).has_value();
  };
  services.download = download_to_cache;
  services.write_out_bootstrapper = write_out_webview2_bootstrapper;
  services.run_bootstrapper = run_written_webview2_bootstrapper;
  services.is_webview2_present = [] { return is_webview2_present(); };
  services.clock = system_runtime_wait_clock();
  // Captures `install` by value, so the lambda keeps its own copy after this function returns.
  services.apply_verified_installer = [install](const std::string& package,
                                                const std::string& install_dir,
                                                const VerifiedRelease& release) {
    return apply_verified_installer(package, install_dir, release, install);
  };
  services.install_launcher = install.install_startup_launcher;
  return services;
}

PipelineServices default_pipeline_services() {
  return pipeline_services(default_install_services());
}

Status run_installation(const InstallationInputs& inputs, const EventSink& events) {
  return run_installation(inputs, events, default_pipeline_services());
}

}  // namespace velmo

// Loads each DLL named on its command line by the bare name, as a program
// that never limited its DLL search does: the loader looks in the program's
// own folder first. The planted-DLL test runs it as its positive control,
// next to the same marker DLLs as the shipped programs: only when every
// marker appears here does "no marker" from the shipped programs mean that
// they kept away from the planted copies, rather than that a planted copy
// could never have been loaded.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    // The marker DLL refuses to stay loaded once its marker is written, so
    // a failure here is expected; the marker is what the test reads.
    HMODULE module = ::LoadLibraryW(argv[i]);
    if (module != nullptr) {
      ::FreeLibrary(module);
    }
  }
  return 0;
}

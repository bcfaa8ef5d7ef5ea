#ifndef VELMO_TESTS_UNIT_TEST_DATA_H_
#define VELMO_TESTS_UNIT_TEST_DATA_H_

#include <string>

namespace velmo::test {

// The tree's Linux path `path` as this build's programs open it: under Wine
// the Linux root is drive Z:.
inline std::string native_tree_path(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  path = "Z:" + path;
#endif
  return path;
}

// A file of tests/unit/data.
inline std::string test_data_path(const std::string& name) {
  return native_tree_path(std::string(VELMO_TEST_DATA_DIR) + "/" + name);
}

#ifdef VELMO_DOCS_DIR
// A file of docs/, for tests that check what the documentation promises.
inline std::string docs_path(const std::string& name) {
  return native_tree_path(std::string(VELMO_DOCS_DIR) + "/" + name);
}
#endif

}  // namespace velmo::test

#endif  // VELMO_TESTS_UNIT_TEST_DATA_H_

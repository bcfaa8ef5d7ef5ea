#ifndef VELMO_PLATFORM_SCOPED_SEAM_H_
#define VELMO_PLATFORM_SCOPED_SEAM_H_

namespace velmo {

// A test's replacement in one of the platform's seams for one scope: `Set`
// installs a value and returns the one it replaces, as every seam's setter
// does, and the previous value is put back when the scope ends, however it
// ends, so a failed assertion cannot leave the seam set for later tests.
template <typename T, T (*Set)(T)>
class ScopedSeam {
 public:
  explicit ScopedSeam(T value) : previous_(Set(value)) {}
  ~ScopedSeam() { Set(previous_); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  T previous_;
};

}  // namespace velmo

#endif  // VELMO_PLATFORM_SCOPED_SEAM_H_

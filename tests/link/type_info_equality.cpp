// Built without optimisation, so the calls of std::type_info::operator== below are not inlined:
// the program carries its own copy of the operator beside the static C++ library's, the pair that
// cmake/type-info-equality.cmake lets link. It exits 0 when type comparisons and catching by base
// class still work with the copy kept.
#include <stdexcept>
#include <typeinfo>

namespace {

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

bool same_type(const Base& object, const std::type_info& type) { return typeid(object) == type; }

}  // namespace

int main() {
  const Derived derived;
  const Base base;
  if (!same_type(derived, typeid(Derived)) || same_type(base, typeid(Derived))) return 1;
  try {
    throw std::out_of_range("caught by its base class");
  } catch (const std::logic_error&) {
    return 0;
  }
  return 2;
}

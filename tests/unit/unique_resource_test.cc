/*
 * Checks two owning wrappers by logging every close: UniqueResource, driven by a traits struct,
 * and UniqueAny, which takes a close function and the values meaning none as template arguments.
 * Each close appends its value to a function-local static vector. Each test clears that vector,
 * acts, and then compares it with the exact sequence expected, so both what was closed and the
 * order show. The UniqueResource fixture clears its log in SetUp, while the UniqueAny tests clear
 * theirs by hand.
 */
#include "platform/unique_resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace velmo {
namespace {

// Records every close so the tests can see exactly what was closed and when.
std::vector<int>& closed() {
  // A function-local static shared by every test, so it keeps entries between tests unless
  // cleared.
  static std::vector<int> values;
  return values;
}

// -1 is the invalid value. is_valid rejects it, so close is only reached with other values.
struct FakeTraits {
  using Type = int;
  static Type invalid() { return -1; }
  static bool is_valid(Type v) { return v != -1; }
  static void close(Type v) { closed().push_back(v); }
};
using FakeResource = UniqueResource<FakeTraits>;

class UniqueResourceTest : public testing::Test {
 protected:
  void SetUp() override { closed().clear(); }
};

TEST_F(UniqueResourceTest, ClosesOnceWhenDestroyed) {
  { FakeResource r(7); }
  EXPECT_EQ(closed(), std::vector<int>{7});
}

TEST_F(UniqueResourceTest, InvalidValueIsNeverClosed) {
  { FakeResource r; }
  { FakeResource r(-1); }
  EXPECT_TRUE(closed().empty());
}

TEST_F(UniqueResourceTest, MoveHandsOverWithoutClosing) {
  FakeResource a(1);
  FakeResource b(std::move(a));
  // The moved-from owner now holds -1, so its destructor closes nothing and 1 is closed only by
  // whoever holds it last.
  EXPECT_FALSE(a.is_valid());
  EXPECT_TRUE(closed().empty());
  FakeResource c(2);
  // Move assignment closes c's own 2 before taking b's 1, so the log holds just 2 while c reports
  // 1.
  c = std::move(b);
  EXPECT_EQ(closed(), std::vector<int>{2});
  EXPECT_EQ(c.get(), 1);
}

TEST_F(UniqueResourceTest, ResetClosesTheOldValue) {
  FakeResource r(3);
  // reset(4) closes 3 before taking 4. The bare reset() below closes 4 and leaves the invalid
  // value.
  r.reset(4);
  EXPECT_EQ(closed(), std::vector<int>{3});
  r.reset();
  EXPECT_EQ(closed(), (std::vector<int>{3, 4}));
  EXPECT_FALSE(r.is_valid());
}

TEST_F(UniqueResourceTest, ReleaseGivesUpOwnership) {
  FakeResource r(5);
  EXPECT_EQ(r.release(), 5);
  EXPECT_FALSE(r.is_valid());
  EXPECT_TRUE(closed().empty());
}

TEST_F(UniqueResourceTest, PutClosesWhatWasHeldBeforeTheCallFillsIt) {
  FakeResource r(6);
  *r.put() = 8;
  EXPECT_EQ(closed(), std::vector<int>{6});
  EXPECT_EQ(r.get(), 8);
}

TEST_F(UniqueResourceTest, SelfMoveKeepsTheValue) {
  FakeResource r(9);
  FakeResource& alias = r;
  // A move onto itself through an alias must keep 9 and close nothing, so assignment cannot close
  // its old value before taking the new one.
  r = std::move(alias);
  EXPECT_EQ(r.get(), 9);
  EXPECT_TRUE(closed().empty());
}

// UniqueAny: the close function and the values that mean "none" given in
// one line. Every close is recorded as an integer, whatever the type held.
std::vector<intptr_t>& closed_values() {
  static std::vector<intptr_t> values;
  return values;
}

void record_int(int value) {
  closed_values().push_back(value);
}
void record_u32(uint32_t value) {
  // Widening through static_cast gives back the same integer the case list started from, so
  // 0xFFFFFFFF compares equal after the round trip.
  closed_values().push_back(static_cast<intptr_t>(value));
}
void record_pointer(void* value) {
  closed_values().push_back(reinterpret_cast<intptr_t>(value));
}

template <typename T>
T value_as(intptr_t value) {
  // Pointers come from reinterpret_cast, so -1 becomes the all-ones address. Integers use
  // static_cast.
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(value);
  } else {
    return static_cast<T>(value);
  }
}

struct HeldCase {
  intptr_t value;
  bool held;
};

// Each value is held, or not, as the case says, and closed exactly once
// when held, never otherwise.
template <typename Owner>
void expect_closed_exactly_when_held(std::initializer_list<HeldCase> cases) {
  for (const HeldCase& c : cases) {
    closed_values().clear();
    {
      // The owner lives in its own scope so its destructor has run before the log is compared.
      Owner owner(value_as<typename Owner::Type>(c.value));
      EXPECT_EQ(owner.is_valid(), c.held) << "value " << c.value;
    }
    const std::vector<intptr_t> expected =
        c.held ? std::vector<intptr_t>{c.value} : std::vector<intptr_t>{};
    EXPECT_EQ(closed_values(), expected) << "value " << c.value;
  }
}

using IntOwner = UniqueAny<int, &record_int>;
using FdLikeOwner = UniqueAny<int, &record_int, -1>;
using SessionLikeOwner = UniqueAny<uint32_t, &record_u32, static_cast<uint32_t>(-1)>;
using KernelLikeOwner = UniqueAny<void*, &record_pointer, 0, -1>;
using FindLikeOwner = UniqueAny<void*, &record_pointer, -1, 0>;

TEST(UniqueAnyTest, ClosesWhatItHoldsAndNeverAValueMeaningNone) {
  // No none value is listed, yet 0 counts as none and -1 is held and closed.
  expect_closed_exactly_when_held<IntOwner>({{0, false}, {7, true}, {-1, true}});
  expect_closed_exactly_when_held<FdLikeOwner>({{-1, false}, {0, true}, {3, true}});
  expect_closed_exactly_when_held<SessionLikeOwner>({{0xFFFFFFFF, false}, {0, true}, {1, true}});
  // With two none values listed, both 0 and -1 are refused. The order between them shows only in
  // what an empty owner holds.
  expect_closed_exactly_when_held<KernelLikeOwner>({{0, false}, {-1, false}, {0x40, true}});
  expect_closed_exactly_when_held<FindLikeOwner>({{-1, false}, {0, false}, {0x40, true}});
}

TEST(UniqueAnyTest, AnEmptyOwnerHoldsTheFirstValueMeaningNone) {
  // An empty owner holds the first none value: 0 when none is listed, null for KernelLike, the
  // all-ones pointer for FindLike.
  EXPECT_EQ(IntOwner().get(), 0);
  EXPECT_EQ(FdLikeOwner().get(), -1);
  EXPECT_EQ(SessionLikeOwner().get(), 0xFFFFFFFFu);
  EXPECT_EQ(KernelLikeOwner().get(), nullptr);
  EXPECT_EQ(FindLikeOwner().get(), reinterpret_cast<void*>(intptr_t{-1}));

  closed_values().clear();
  FindLikeOwner held(reinterpret_cast<void*>(intptr_t{0x40}));
  FindLikeOwner taker(std::move(held));
  // Moving out leaves the source holding the first none value, -1 here rather than null, and
  // closes nothing.
  EXPECT_EQ(held.get(), reinterpret_cast<void*>(intptr_t{-1}));
  EXPECT_TRUE(closed_values().empty());
}

}  // namespace
}  // namespace velmo

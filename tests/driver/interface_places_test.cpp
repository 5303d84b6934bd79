// The interfaces shared with the host keep each used operation at its agreed place in the table
// of virtual functions; a host built by someone else relies on nothing but these places.
#include <gtest/gtest.h>
#include <zol/zol.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The table place of a virtual member function, read from its pointer-to-member representation
// (Itanium C++ ABI: for a virtual function the pointer field is 1 + the byte offset in the
// table); -1 for a non-virtual function.
template <class F, class C>
std::ptrdiff_t Place(F C::*member) {
  struct Representation {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(member) == sizeof(Representation));
  Representation r;
  std::memcpy(&r, &member, sizeof r);
  if ((r.pointer & 1) == 0) return -1;
  return static_cast<std::ptrdiff_t>((r.pointer - 1) / sizeof(void*));
}

TEST(InterfacePlaces, HostObjects) {
  EXPECT_EQ(Place(&zol::AppModel::ElementByName), 5);
  EXPECT_EQ(Place(&zol::AppModel::DeclareNamespace), 15);
  EXPECT_EQ(Place(&zol::AppElement::AddRef), 1);
  EXPECT_EQ(Place(&zol::AppElement::Release), 2);
  EXPECT_EQ(Place(&zol::AppElement::GetName), 3);
  EXPECT_EQ(Place(&zol::AppAttribute::GetName), 3);
  EXPECT_EQ(Place(&zol::Selection::GetText), 0);
  EXPECT_EQ(Place(&zol::ValueIterator::Next), 0);
  EXPECT_EQ(Place(&zol::InitialValues::Next), 0);
  EXPECT_EQ(Place(&zol::InitialValues::ByName), 1);
  EXPECT_EQ(Place(&zol::InitialValues::Lookup), 2);
  EXPECT_EQ(Place(&zol::InitialValues::Take), 6);
  EXPECT_EQ(Place(&zol::InitialValues::ReleaseLookup), 9);
}

TEST(InterfacePlaces, InstanceHandle) {
  using H = DataCache::IPluginInstanceDa;
  EXPECT_EQ(Place(&H::QueryInterface), 0);
  EXPECT_EQ(Place(&H::AddRef), 1);
  EXPECT_EQ(Place(&H::Release), 2);
  EXPECT_EQ(Place(&H::GetElementName), 3);
  EXPECT_EQ(Place(&H::GetInstanceElement), 4);
  EXPECT_EQ(Place(&H::GetEntityName), 5);
  EXPECT_EQ(Place(&H::GetHostPointer), 6);
  EXPECT_EQ(Place(&H::SetElementName), 7);
  EXPECT_EQ(Place(&H::PeekHostPointer), 8);
  EXPECT_EQ(Place(&H::SetHostPointer), 9);
  EXPECT_EQ(Place(&H::IsEqual), 10);
}

}  // namespace

// The interfaces shared with the host keep each used operation at its agreed place in the table
// of virtual functions; a host built by someone else relies on nothing but these places. The
// easy-plugin reader's states keep their fixed order too.
#include <gtest/gtest.h>
#include <zol/zol.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "easyplugin/parameterization_tags.h"
#include "easyplugin/sax_state.h"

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

// The table place of slot `slot` (1 or more) of a class whose virtual destructor is slot 0. The
// destructor has no pointer to member, and it fills two places (the complete-object and the
// deleting destructor), so every later slot sits one place further on.
constexpr std::ptrdiff_t PlaceBehindDestructor(std::ptrdiff_t slot) { return slot + 1; }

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

// The six operations of the base fill places 2 to 7. Places 0 and 1 then hold the only other
// virtual functions the base has, its destructor's two; AddParameter, the first one
// TemplateParametersTag adds, directly follows the base's table. So the destructor is slot 0 and
// nothing stands between GetChild and AddParameter.
TEST(InterfacePlaces, SaxStates) {
  using EasyPlugin::ISAXState;
  static_assert(std::has_virtual_destructor_v<ISAXState>);
  EXPECT_EQ(Place(&ISAXState::AddRef), PlaceBehindDestructor(1));
  EXPECT_EQ(Place(&ISAXState::Release), PlaceBehindDestructor(2));
  EXPECT_EQ(Place(&ISAXState::OnStart), PlaceBehindDestructor(3));
  EXPECT_EQ(Place(&ISAXState::OnCharacters), PlaceBehindDestructor(4));
  EXPECT_EQ(Place(&ISAXState::OnEnd), PlaceBehindDestructor(5));
  EXPECT_EQ(Place(&ISAXState::GetChild), PlaceBehindDestructor(6));
  EXPECT_EQ(Place(&EasyPlugin::TemplateParametersTag::AddParameter), PlaceBehindDestructor(7));
}

}  // namespace

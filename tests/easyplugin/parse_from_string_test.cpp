// The states a parse makes or is handed are all released again, however the parse ends.
#include <string>

#include <gtest/gtest.h>

#include "documents.h"
#include "easyplugin/parse_from_string.h"

namespace EasyPluginTest {
namespace {

// A state that gives every child element a new state like itself and counts the live ones.
class ProbeState : public EasyPlugin::ISAXState {
 public:
  static inline int live = 0;
  ProbeState() { ++live; }
  ~ProbeState() override { --live; }
  EasyPlugin::ISAXState* GetChild(std::u16string_view) override { return new ProbeState; }
};

TEST(ParseFromString, ReleasesEveryStateOnEveryPath) {
  const struct {
    const char* name;
    std::u16string text;
    HRESULT result;
  } cases[] = {
      {"complete", std::u16string(kDeclaration) + u"<r><a><b/></a></r>", S_OK},
      {"other root", std::u16string(kDeclaration) + u"<x><a/></x>", S_OK},
      {"missing end tags", std::u16string(kDeclaration) + u"<r><a><b>", E_FAIL},
      {"refused external entity",
       std::u16string(kDeclaration) +
           u"<!DOCTYPE r [<!ENTITY e SYSTEM \"e.txt\">]><r><a>&e;</a></r>",
       E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* root = new ProbeState;
    EXPECT_EQ(EasyPlugin::ParseFromString(orv::plinth::StringBase(c.text), u"r", root), c.result);
    EXPECT_EQ(ProbeState::live, 1);
    EXPECT_EQ(root->Release(), 0) << "the parse kept a reference to the root state";
    EXPECT_EQ(ProbeState::live, 0);
  }
}

}  // namespace
}  // namespace EasyPluginTest

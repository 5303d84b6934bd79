// The driver object's own operations and the defaults of its base class.
#include <gtest/gtest.h>
#include <zol/status.h>
#include <zolhost/strings.h>

#include "driver/driver.h"
#include "support/string_base.h"

namespace {

TEST(DriverObject, SetParameterKeepsOnlyTheLastText) {
  // Preset to something other than 0, so that the 0 written by the constructor can be seen.
  int32_t st = 99;
  PLUGIN::ToDriver driver(zol::platform::Env::Default(), nullptr, &st);
  EXPECT_EQ(st, DataCache::Ok) << "construction writes 0";
  EXPECT_TRUE(driver.parameters().empty());

  zolhost::OwnedString first(u"<a>1</a>"), second(u"<b>2</b>");
  driver.SetParameter(first.get(), &st);
  driver.SetParameter(second.get(), &st);
  EXPECT_EQ(driver.parameters().view(), u"<b>2</b>");
  // st still holds the 0 from construction, so this shows that neither call reported an error, not
  // that success was written.
  EXPECT_EQ(st, DataCache::Ok);

  driver.SetParameter(nullptr, &st);
  EXPECT_EQ(st, DataCache::ErrNullPointer);
  // The refused call must leave the earlier text in place instead of clearing it.
  EXPECT_EQ(driver.parameters().view(), u"<b>2</b>");
}

// A driver that implements nothing of its own, to see the base class answer.
class BareDriver : public DataCache::ToDriverExDa {
 public:
  void Initialize(int32_t*) noexcept override {}
  void SetParameter(const zol::WideString*, int32_t*) noexcept override {}
  void LoadModel(zol::AppModel*, void*, int32_t, int32_t*) noexcept override {}
  int32_t DetermineSupportedFunctions(int32_t) noexcept override { return 0; }
  void CountInstances(zol::AppElement*, zol::Selection*, int32_t*, int32_t*) noexcept override {}
  void GetInstance(zol::AppElement*, zol::Selection*, int32_t, int32_t, int32_t*, zol::ValueSeq*,
                   int32_t*) noexcept override {}
  int32_t IsInstanceIdValid(Handle*) noexcept override { return 0; }
  void GetValues(Handle*, zol::AttrValues*, int32_t*) noexcept override {}
  void CountValues(Handle*, zol::AppAttribute*, int32_t*, int32_t*) noexcept override {}
  void GetPersistentInstanceKey(Handle*, zol::WideString*, int32_t*) noexcept override {}
  void GetInstanceByPersistentInstanceKey(const zol::WideString*, Handle**,
                                          int32_t*) noexcept override {}
};

TEST(DriverBase, GetParameterEmptiesTheRequestAndReportsNotImplemented) {
  BareDriver driver;
  zolhost::OwnedString request(u"<method>x</method>");
  // Starts as success, so the error code checked below must have been written by the call.
  int32_t st = 0;
  EXPECT_EQ(driver.GetParameter(request.get(), &st), 0);
  EXPECT_EQ(st, DataCache::ErrNotImplemented);
  EXPECT_TRUE(request.view().empty());
  // Besides the empty view, the first unit must be a terminator, so a reader that goes by the
  // terminator and ignores the end pointer also sees an empty string.
  EXPECT_EQ(*request.get()->begin, u'\0');
}

TEST(DriverBase, UnimplementedOperationsTouchNothingButTheStatus) {
  BareDriver driver;
  DataCache::IPluginInstanceDa* out = nullptr;
  zol::AttrValues values{};
  int32_t st = 0;
  driver.CreateInstance(&out, nullptr, nullptr, nullptr, &st);
  EXPECT_EQ(st, DataCache::ErrNotImplemented);
  EXPECT_EQ(out, nullptr);
  // Reset before each further call; otherwise the code left by the previous operation would
  // satisfy the next check.
  st = 0;
  driver.SetValues(nullptr, &values, &st);
  EXPECT_EQ(st, DataCache::ErrNotImplemented);
  // The structure starts zeroed, so a null data pointer means that no array was attached to it.
  EXPECT_EQ(values.values.data, nullptr);
  st = 0;
  driver.SaveModel(nullptr, nullptr, 1, &st);
  EXPECT_EQ(st, DataCache::ErrNotImplemented);
}

}  // namespace

// Instance keys of store types and their fallback when no GUID can be had.
#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <string>

#include "entities_fixture.h"
#include "model/store_type_keys.h"

namespace {

// Fails without touching the output, which forces the numbered fallback keys.
HRESULT NoGuid(GUID*) { return E_FAIL; }
HRESULT SameGuid(GUID* out) {
  *out = GUID{0x0123abcd, 0x4567, 0x89ef, {1, 2, 3, 4, 5, 6, 7, 8}};
  return S_OK;
}

// Reports the texts in taken as in use, so a test can make a key collide without a model.
std::string Next(DataCache::StoreTypeKeys& keys, const std::set<std::string>& taken = {}) {
  return keys
      .Next([&](const orv::plinth::StringBase& key) { return taken.count(key.toUtf8()) != 0; })
      .toUtf8();
}

TEST(StoreTypeKeys, GuidTextsAndTheirFallback) {
  DataCache::StoreTypeKeys platform(
      [](GUID* out) { return PlgCfg::CoCreateGuid(QuietEnv(), out); });
  const std::string first = Next(platform);
  // std::regex: GoogleTest's own regular expressions on Windows know no classes or counts.
  EXPECT_TRUE(std::regex_match(
      first, std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}")))
      << first;
  EXPECT_NE(Next(platform), first);

  // The fallback numbers start at 2 and one counter runs on across calls. With weak_guid_3 taken
  // the second call moves on to 4, and the third gives 5 instead of going back.
  DataCache::StoreTypeKeys none(&NoGuid);
  EXPECT_EQ(Next(none), "weak_guid_2");
  EXPECT_EQ(Next(none, {"weak_guid_3"}), "weak_guid_4");
  EXPECT_EQ(Next(none), "weak_guid_5");

  // A GUID that is in use already is never handed out twice.
  DataCache::StoreTypeKeys same(&SameGuid);
  const std::string only = Next(same);
  // The last eight bytes split as two and six: 1, 2 become 0102 and 3 to 8 become 030405060708.
  EXPECT_EQ(only, "{0123ABCD-4567-89EF-0102-030405060708}");
  EXPECT_EQ(Next(same, {only}), "weak_guid_2");
}

class StoreTypeKeyTest : public EntityFilesTest {};

TEST_F(StoreTypeKeyTest, WeakKeysNumberTheStoreTypesInListOrder) {
  Write("types.ini",
        "[Zeta]\ntype=Zeta\nPlugIn=z.dll\n[Alpha]\ntype=Alpha\nPlugIn=a.dll\n"
        "[Mid]\ntype=Mid\nPlugIn=m.dll\n");
  // With no GUID to be had, the numbers show the order in which keys are given out: Zeta comes
  // first in the file and gets 2, so sorting by name would break this.
  Start(true, &NoGuid);
  const struct {
    std::u16string_view name;
    std::u16string_view key;
  } expected[] = {{u"Zeta", u"<store_type>weak_guid_2</store_type>"},
                  {u"Alpha", u"<store_type>weak_guid_3</store_type>"},
                  {u"Mid", u"<store_type>weak_guid_4</store_type>"}};
  for (const auto& e : expected) {
    orv::plinth::StringBase key;
    StoreType(e.name).GetPersistentInstanceKey(key);
    EXPECT_EQ(key.view(), e.key);
    // The key must also lead back to the same instance, not just look right.
    EXPECT_EQ(&root().GetInstanceByPersistentKey(key), &StoreType(e.name));
  }
}

}  // namespace

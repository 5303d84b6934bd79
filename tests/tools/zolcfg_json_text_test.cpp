#include "json_text.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zolcfg {
namespace {

// Written piece by piece, a document reads exactly as the library's dump of it: nesting, empty
// objects and arrays, escapes, control characters, texts beyond ASCII and bytes that are not UTF-8.
TEST(JsonText, LaysOutAsTheLibrarysDump) {
  const Json documents[] = {
      Json::object(),
      Json::array(),
      Json(nullptr),
      Json("plain"),
      Json(-42),
      Json(std::numeric_limits<int64_t>::max()),
      Json(true),
      Json(1.5),
      Json::parse(R"({"a": {}, "b": [], "c": [[], {}], "d": {"e": [1, "x", null, {"f": false}]}})"),
      Json{{"quote\"back\\slash", "tab\there\nline\rcr\bbs\fff\x01\x1f\x7f"}},
      Json{{"caf\xc3\xa9", {"\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80"}}},
      Json{{"broken",
            "a\xff\xfe"
            "b\xc3"}},
      Json::array({Json::object({{"name", "Type00000"}, {"refcount", 0}}), Json::array({"Store"})}),
  };
  for (const Json& document : documents) {
    SCOPED_TRACE(testing::Message() << "document " << (&document - documents));
    JsonText text;
    text.Value(document);
    EXPECT_EQ(document.dump(2, ' ', false, Json::error_handler_t::replace), text.Take());
  }
}

TEST(JsonText, MembersAndItemsWrittenOneByOne) {
  const Json whole = {{"storetypes", Json::array({{{"name", "A"}}, {{"name", "B"}}})},
                      {"stores", Json::array()}};
  JsonText text;
  text.BeginObject();
  text.Key("storetypes");
  text.BeginArray();
  for (const Json& item : whole["storetypes"]) text.Value(item);
  text.EndArray();
  text.Key("stores");
  text.BeginArray();
  text.EndArray();
  text.EndObject();
  EXPECT_EQ(whole.dump(2), text.Take());
}

}  // namespace
}  // namespace zolcfg

/*
 * Lets tests work a driver through the function table lib and look at the INI files it leaves
 * behind. The ExportsTest helpers set the parameters, initialize the driver and bind the model, in
 * that order, and then wrap single calls with a preset status that success leaves untouched.
 * Handles that pass through Keep are collected in kept_ and released in TearDown, so tests can use
 * them freely until then. IniView parses a file by itself, which gives the tests a second opinion
 * on what the driver wrote.
 */
#include "e2e_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Folds ASCII letters and leaves other bytes alone, so UTF-8 sequences pass through whole and the
// result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Gives a view into the caller's text, which has to outlive it. Line breaks are not in the set
// because the parser has already split on them.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Expects well-formed UTF-8. The euro sign E2 82 AC has length 3, so the mask 0x3F >> 2 = 0x0F
// leaves 2 of the first byte; adding six bits twice gives 0x82 and then 0x20AC.
std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
    // The bound on the size stops the loop at the end of the text when the last sequence is cut
    // short.
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    // Code points beyond 16 bits become a surrogate pair. For U+1F600 the remainder is 0xF600,
    // whose upper part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Utf8(std::u16string_view text) { return zolhost::ToUtf8(text); }

// Binary mode keeps line ends and a byte order mark as they are in the file. A file that cannot be
// opened reads as an empty string, so a missing file and an empty one look alike.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Takes the write permission from owner, group and others, and leaves the remaining bits. The
// error code turns a failure into a test failure with the path instead of an exception.
void MakeReadOnly(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove, error);
  ASSERT_FALSE(error) << path;
}

// Gives the write permission back to the owner alone, so this does not fully restore what
// MakeReadOnly removed.
void MakeWritable(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, error);
  ASSERT_FALSE(error) << path;
}

// The extra lines are appended as they stand and need their own line breaks, or a section added
// after them would run into the last line.
std::string StoreTypeSection(const std::string& name, const std::string& plugIn,
                             const std::string& lines) {
  return "[" + name + "]\ntype=" + name + "\nPlugIn=" + plugIn + "\n" + lines;
}

std::string Source(const std::string& name, const std::string& type, const std::string& lines) {
  return "[" + name + "]\nType=" + type + "\nName=" + name + "\nParams=params of " + name + "\n" +
         lines;
}

IniView::IniView(const std::filesystem::path& path) {
  std::string text = ReadBytes(path);
  // A UTF-16 file with the low byte first is joined unit by unit, so 41 00 becomes 0x0041, and an
  // odd last byte is dropped. The parser below then sees UTF-8 in either case.
  if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
    std::u16string units;
    for (std::size_t i = 2; i + 1 < text.size(); i += 2)
      units += static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                     static_cast<unsigned char>(text[i + 1]) << 8);
    text = Utf8(units);
  } else if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    text.erase(0, 3);
  }
  std::size_t position = 0;
  Section* current = nullptr;
  while (position <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(position, end - position));
    // A CR LF pair counts as one break. In "a=1\r\nb=2" the first line ends at 3 and the next
    // starts at 5; the last one ends at 8, the size, and the position 9 ends the loop.
    position = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Without a closing bracket the rest of the line is the name. "[ Alpha ]" has its bracket at
      // 8, so seven characters are taken and trimmed to Alpha.
      const std::size_t close = line.find(']');
      sections_.push_back({std::string(Trim(line.substr(
                               1, close == std::string::npos ? std::string::npos : close - 1))),
                           {}});
      // Set again after each push_back, so the pointer does not go stale when sections_ grows and
      // moves its elements.
      current = &sections_.back();
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines before the first section and lines without an equals sign are passed over.
    if (current == nullptr || equals == std::string::npos) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // Removes one matching pair of quotes. The size check keeps a value that is a single quote
    // character from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // emplace does not replace an entry, so the first of several equal keys wins. Keys are stored
    // in lower case, which value() relies on, and the split at the first equals sign leaves later
    // ones in the value.
    current->keys.emplace(Lower(Trim(line.substr(0, equals))), std::string(value));
  }
}

// Compares names without regard to case and returns the first match, so a repeated section hides
// behind the earlier one. The pointer leads into sections_ and is null when nothing matches.
const IniView::Section* IniView::find(std::string_view section) const {
  for (const Section& candidate : sections_) {
    if (Lower(candidate.name) == Lower(section)) return &candidate;
  }
  return nullptr;
}

// Names come in file order and in the file's spelling, repeated sections included, so a test can
// see duplicates that find() would not show.
std::vector<std::string> IniView::sections() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) names.push_back(section.name);
  return names;
}

bool IniView::has(std::string_view section) const { return find(section) != nullptr; }

// A missing section and a section without keys both give an empty map; has() tells them apart.
std::map<std::string, std::string> IniView::keys(std::string_view section) const {
  const Section* found = find(section);
  return found == nullptr ? std::map<std::string, std::string>{} : found->keys;
}

// No value means that the section or the key is missing, while a key with nothing after the equals
// sign gives an empty string.
std::optional<std::string> IniView::value(std::string_view section, std::string_view key) const {
  const Section* found = find(section);
  if (found == nullptr) return std::nullopt;
  const auto entry = found->keys.find(Lower(key));
  if (entry == found->keys.end()) return std::nullopt;
  return entry->second;
}

// The request is given the address of the attribute just stored, and set_ that of the request.
// Both containers therefore have to keep their elements in place while more are added.
zolhost::Request& InitialValues::Add(std::u16string_view name, int32_t count) {
  attributes_.emplace_back(name);
  requests_.emplace_back(&attributes_.back(), 1, count);
  set_.Add(name, requests_.back().get());
  return requests_.back();
}

InitialValues& InitialValues::Text(std::u16string_view name, std::u16string_view text) {
  Add(name).SetStrings({text});
  return *this;
}

InitialValues& InitialValues::Id(std::u16string_view name, Handle* handle) {
  Add(name).SetHandles({handle});
  return *this;
}

// A window of zero values: the attribute is named in the set but brings nothing with it, which is
// different from an empty text.
InitialValues& InitialValues::NoValue(std::u16string_view name) {
  Add(name, 0);
  return *this;
}

// Built from pointer and length, so zero bytes inside the data are kept. Any other type, missing
// data or a count below one gives an empty string.
std::string Query::bytes() const {
  const zol::ValueSeq& seq = request.values().values;
  if (seq.type != DataCache::DT_BYTE || seq.data == nullptr || seq.count < 1) return {};
  return std::string(static_cast<const char*>(seq.data), static_cast<std::size_t>(seq.count));
}

// The handles are released before the base class takes down its part, and the list is cleared so
// that none is released twice.
void ExportsTest::TearDown() {
  for (Handle* handle : kept_) handle->Release();
  kept_.clear();
  DriverTest::TearDown();
}

// Optional settings are left out altogether when empty, so the driver sees no tag instead of an
// empty one. Values are inserted as they are and must not contain tags themselves.
std::u16string ExportsTest::Parameters(const Settings& settings) const {
  std::string text = "<store_types>" + TypesFile().string() + "</store_types><stores>" +
                     StoresFile().string() + "</stores>";
  if (settings.env) text += "<env>97</env>";
  if (!settings.binpath.empty()) text += "<binpath>" + settings.binpath + "</binpath>";
  if (!settings.major.empty()) text += "<major>" + settings.major + "</major>";
  if (!settings.additional.empty())
    text += "<additional_store_types>" + settings.additional + "</additional_store_types>";
  return Utf16(text);
}

// The parameters have to be in place before Initialize uses them. A failed ASSERT leaves this
// helper but not the test, so the caller goes on unless it checks for a fatal failure.
void ExportsTest::Initialize(const Settings& settings) {
  zolhost::OwnedString text(Parameters(settings));
  ASSERT_EQ(StatusOf([&](int32_t* st) { lib.SetParameter(driver, text.get(), st); }), kUntouched);
  ASSERT_EQ(StatusOf([&](int32_t* st) { lib.Initialize(driver, st); }), kUntouched);
}

void ExportsTest::Bind() {
  ASSERT_EQ(StatusOf([&](int32_t* st) { lib.LoadModel(driver, &model, nullptr, 1, st); }),
            kUntouched);
}

void ExportsTest::Start(const Settings& settings) {
  Initialize(settings);
  Bind();
}

int32_t ExportsTest::Count(std::u16string_view entity) {
  int32_t count = -1;
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.CountInstances(driver, Element(entity), nullptr, &count, st);
            }),
            kUntouched);
  return count;
}

// Asks for up to 1000 instances from position 0, so a larger entity would be cut off there. The
// handles are released in TearDown and not by the caller.
std::vector<Handle*> ExportsTest::List(std::u16string_view entity) {
  zolhost::Request list;
  int32_t position = -1;
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.GetInstance(driver, Element(entity), nullptr, 0, 1000, &position,
                              &list.get()->values, st);
            }),
            kUntouched);
  std::vector<Handle*> handles = list.handles();
  for (Handle* handle : handles) Keep(handle);
  return handles;
}

// Returns the first match in listing order, or null. Each call lists the entity anew, and the
// handles that do not match are kept until TearDown as well.
Handle* ExportsTest::Find(std::u16string_view entity, std::u16string_view attribute,
                          std::u16string_view text) {
  for (Handle* handle : List(entity)) {
    if (Text(handle, attribute) == text) return handle;
  }
  return nullptr;
}

Handle* ExportsTest::Named(std::u16string_view entity, std::u16string_view name) {
  Handle* handle = Find(entity, u"name", name);
  EXPECT_NE(handle, nullptr) << Utf8(entity) << " " << Utf8(name);
  return handle;
}

// This handle does not go through Keep, unlike the one from ByKey, so releasing it is left to the
// caller.
Handle* ExportsTest::ManagerHandle(std::u16string_view key) {
  zolhost::OwnedString text(key);
  Handle* handle = nullptr;
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.GetInstanceByPersistentInstanceKey(driver, text.get(), &handle, st);
            }),
            kUntouched);
  return handle;
}

int32_t ExportsTest::Get(Handle* handle, Query& query) {
  return StatusOf([&](int32_t* st) { lib.GetValues(driver, handle, query.request.get(), st); });
}

std::vector<std::u16string> ExportsTest::Read(Handle* handle, std::u16string_view attribute) {
  Query query(attribute);
  EXPECT_EQ(Get(handle, query), kUntouched) << Utf8(attribute);
  return query.request.strings();
}

// Meant for attributes with exactly one value. Anything else gives a text such as "<status 5>" for
// status 5, which makes a comparison fail with the reason visible; a wrong number of values shows
// the untouched status there.
std::u16string ExportsTest::Text(Handle* handle, std::u16string_view attribute) {
  Query query(attribute);
  const int32_t status = Get(handle, query);
  const std::vector<std::u16string> texts = query.request.strings();
  if (status != kUntouched || texts.size() != 1)
    return Utf16("<status " + std::to_string(status) + ">");
  return texts.front();
}

std::vector<Handle*> ExportsTest::ReadHandles(Handle* handle, std::u16string_view attribute) {
  Query query(attribute, 1, 1000);
  EXPECT_EQ(Get(handle, query), kUntouched) << Utf8(attribute);
  std::vector<Handle*> handles = query.request.handles();
  for (Handle* found : handles) Keep(found);
  return handles;
}

// The window is as long as the list of texts. With an empty list no strings are set, and the
// driver gets a request for zero values, which is how a test clears an attribute.
int32_t ExportsTest::Write(Handle* handle, std::u16string_view attribute,
                           std::initializer_list<std::u16string_view> texts) {
  Query query(attribute, 1, static_cast<int32_t>(texts.size()));
  if (texts.size() > 0) query.request.SetStrings(texts);
  return StatusOf([&](int32_t* st) { lib.SetValues(driver, handle, query.request.get(), st); });
}

int32_t ExportsTest::WriteHandles(Handle* handle, std::u16string_view attribute,
                                  std::initializer_list<Handle*> handles) {
  Query query(attribute, 1, static_cast<int32_t>(handles.size()));
  if (handles.size() > 0) query.request.SetHandles(handles);
  return StatusOf([&](int32_t* st) { lib.SetValues(driver, handle, query.request.get(), st); });
}

// Announces a count without supplying values, for testing how the driver treats the window itself.
int32_t ExportsTest::WriteWindow(Handle* handle, std::u16string_view attribute, int32_t count) {
  Query query(attribute, 1, count);
  return StatusOf([&](int32_t* st) { lib.SetValues(driver, handle, query.request.get(), st); });
}

// A failure comes back as the negated status, so one number tells a count from an error: status 26
// would read as -26.
int32_t ExportsTest::CountValues(Handle* handle, std::u16string_view attribute) {
  zolhost::Attribute named(attribute);
  int32_t count = -1;
  const int32_t status =
      StatusOf([&](int32_t* st) { lib.CountValues(driver, handle, &named, &count, st); });
  return status == kUntouched ? count : -status;
}

// This call reports validity through the status and sets Ok for a valid handle, so it is compared
// with Ok and not with the untouched value.
bool ExportsTest::Valid(Handle* handle) {
  return StatusOf([&](int32_t* st) { lib.IsInstanceIdValid(driver, handle, st); }) == DataCache::Ok;
}

std::u16string ExportsTest::Key(Handle* handle) {
  zolhost::OwnedString key;
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { lib.GetPersistentInstanceKey(driver, handle, key.get(), st); }),
      kUntouched);
  return std::u16string(key.view());
}

// Expects nothing about the outcome, so it also serves for keys that must fail; the status goes to
// the caller if a pointer is given.
Handle* ExportsTest::ByKey(std::u16string_view key, int32_t* status) {
  zolhost::OwnedString text(key);
  Handle* handle = nullptr;
  const int32_t st = StatusOf([&](int32_t* st) {
    lib.GetInstanceByPersistentInstanceKey(driver, text.get(), &handle, st);
  });
  if (status != nullptr) *status = st;
  return handle == nullptr ? nullptr : Keep(handle);
}

std::pair<int32_t, Handle*> ExportsTest::Create(std::u16string_view entity, InitialValues& values) {
  Handle* handle = nullptr;
  const int32_t status = StatusOf([&](int32_t* st) {
    lib.CreateInstance(driver, &handle, nullptr, Element(entity), values.get(), st);
  });
  // The driver looks up initial values through handles that it must close again, whether the
  // creation succeeds or not.
  EXPECT_EQ(values.get()->openLookups(), 0) << "look-up handles left open";
  return {status, handle == nullptr ? nullptr : Keep(handle)};
}

// The handle stays in kept_ after the deletion and is still released in TearDown, because it
// outlives its instance.
int32_t ExportsTest::Delete(Handle* handle) {
  return StatusOf([&](int32_t* st) { lib.DeleteInstance(driver, handle, st); });
}

// The entries of a braced list are evaluated in order, so with a living instance DeleteInstance
// would run third and change the outcome of the rest. It is therefore suited to handles that are
// expected to be refused.
std::vector<std::pair<const char*, int32_t>> ExportsTest::HandleOperations(Handle* handle) {
  zolhost::Attribute name(u"name");
  zolhost::Request request(&name);
  zol::AttrValues* requests[] = {request.get()};
  zolhost::RequestIterator iterator({request.get()});
  zolhost::OwnedString key;
  int32_t count = 0;
  return {
      {"MakeExtern", StatusOf([&](int32_t* st) { lib.MakeExtern(driver, handle, &iterator, st); })},
      {"MakeIntern",
       StatusOf([&](int32_t* st) { lib.MakeIntern(driver, handle, 1, requests, st); })},
      {"DeleteInstance", StatusOf([&](int32_t* st) { lib.DeleteInstance(driver, handle, st); })},
      {"IsInstanceIdValid",
       StatusOf([&](int32_t* st) { lib.IsInstanceIdValid(driver, handle, st); })},
      {"GetValues",
       StatusOf([&](int32_t* st) { lib.GetValues(driver, handle, request.get(), st); })},
      {"SetValues",
       StatusOf([&](int32_t* st) { lib.SetValues(driver, handle, request.get(), st); })},
      {"CountValues",
       StatusOf([&](int32_t* st) { lib.CountValues(driver, handle, &name, &count, st); })},
      {"SetChannelLength",
       StatusOf([&](int32_t* st) { lib.SetChannelLength(driver, handle, &name, 1, st); })},
      {"InsertInChannel",
       StatusOf([&](int32_t* st) { lib.InsertInChannel(driver, handle, &name, 0, 1, st); })},
      {"DeleteInChannel",
       StatusOf([&](int32_t* st) { lib.DeleteInChannel(driver, handle, &name, 0, 1, st); })},
      {"GetPersistentInstanceKey",
       StatusOf([&](int32_t* st) { lib.GetPersistentInstanceKey(driver, handle, key.get(), st); })},
  };
}

void ExportsTest::ExpectEveryHandleOperationReports(Handle* handle, int32_t expected) {
  for (const auto& [operation, status] : HandleOperations(handle))
    EXPECT_EQ(status, expected) << operation;
}

std::vector<std::u16string> ExportsTest::TextsOf(const std::vector<Handle*>& handles,
                                                 std::u16string_view attribute) {
  std::vector<std::u16string> texts;
  for (Handle* handle : handles) texts.push_back(Text(handle, attribute));
  return texts;
}

// Takes over one reference, which TearDown releases. Passing the same reference in twice would
// release it twice.
Handle* ExportsTest::Keep(Handle* handle) {
  kept_.push_back(handle);
  return handle;
}

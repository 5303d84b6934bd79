// Random sequences of entity operations through the driver object, against INI files in a
// scratch folder: listing, creating, writing, deleting and refreshing store types, file filters
// and store definitions, reading their attributes and relations, and other processes editing the
// files in between. Nothing may crash; every handle the driver answered is either valid or
// reports 34 for good; every host array comes back; every file still reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <zol/status.h>
#include <zolhost/allocator.h>
#include <zolhost/app_model.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include "driver/driver.h"
#include "driver/xml_platform_guard.h"
#include "sources/ini_access.h"
#include "support/charset.h"
#include "values/host_allocator.h"

namespace {

using Handle = DataCache::IPluginInstanceDa;

constexpr std::u16string_view kEntities[] = {u"data_store_manager", u"file_filter",
                                             u"store_definition", u"store_type"};
// The relation names are in this list too, so Set can put plain text into a relation or handles
// into a plain attribute, and CreateStoreType can pass a relation as its extra value.
constexpr std::u16string_view kAttributes[] = {
    u"name", u"alias", u"description", u"filefilters", u"defaultfilefilter", u"storedefinitions",
    u"manager", u"storetypes", u"storetype", u"extension", u"protected", u"userdefined",
    u"parameter", u"filepath", u"version", u"type", u"icon", u"scriptfile", u"exportsupported",
    u"model", u"caching", u"refcount", u"easypluginparam", u"instance_attributes", u"unknown"};
constexpr std::u16string_view kRelations[] = {u"filefilters",      u"defaultfilefilter",
                                              u"storedefinitions", u"manager",
                                              u"storetypes",       u"storetype"};
// Characters that matter to the filter texts, tagged keys and INI lines, and a few others.
constexpr char16_t kAlphabet[] = u"abcTxt |;.*<>/:\\=[]\"1 e";

// The state each input starts from: two types with filters and an easy plug-in with its own
// parameter text. Old has neither a default nor a user filter, unlike Csv.
constexpr char kTypes[] =
    "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|Text|*.txt; *.log|\n"
    "DefaultFileFilter=*.csv\nUserFileFilter=Mine|*.my\n"
    "[Old]\ntype=Old\nPlugIn=o.dll\nFileFilter=Old files|*.old\n"
    "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\nEasyPluginParam=<easypluginparameterization/>\n";
// M2 names the type Gone, which kTypes does not define, so from the first step there is a store
// whose type cannot be found.
constexpr char kStores[] =
    "[M1]\nType=Csv\nName=M1\nParams=a\n[M2]\nType=Gone\nName=M2\nParams=b\n"
    "[M3]\nType=Old\nName=M3\nParams=c\n";
// What another process may write in between.
constexpr const char* kEdits[] = {
    kTypes,
    "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|\n",
    "[Old]\ntype=Old\nPlugIn=o.dll\n[New]\ntype=New\nPlugIn=n.dll\nFileFilter=N|*.n;*.m|\n",
    "",
};
// M9 has no Params line, and the last entry empties the file.
constexpr const char* kStoreEdits[] = {kStores, "[M9]\nType=Csv\nName=M9\n", ""};

// Aborts rather than using assert, so the rules also hold in builds with NDEBUG. Abort runs no
// destructors, so the scratch folder of a failed run stays on disk.
void Check(bool holds) {
  if (!holds) std::abort();
}

class Scratch {
 public:
  Scratch() {
    std::random_device random;
    // Two random numbers in the name keep fuzzing processes that run side by side out of each
    // other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("zol-fuzz-entities-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder_);
  }
  ~Scratch() {
    std::error_code ignored;
    // The error code overload reports a failed removal instead of throwing, which a destructor
    // must not do.
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  void Write(const char* name, const char* text) const {
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the driver's next call.
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  }

 private:
  std::filesystem::path folder_;
};

// The input read as a sequence of small choices and texts; zeros once it is used up.
class Input {
 public:
  // Keeps the pointer without copying, so the bytes must outlive this object.
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return next_ >= size_; }
  uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
  // Uses one byte, so count must be above zero and at most 256 for every choice to be reachable.
  // Byte 13 with a count of 11 gives 2; a used-up input gives 0.
  std::size_t Pick(std::size_t count) { return Byte() % count; }
  std::u16string Text() {
    std::u16string text;
    // Gives 0 to 7 characters. The bytes 2, 0, 10 give length 2, then 'a' and '*'. The count
    // passed below leaves out the literal's closing null.
    for (std::size_t length = Pick(8); length > 0; --length)
      text.push_back(kAlphabet[Pick(std::size(kAlphabet) - 1)]);
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

class Session {
 public:
  explicit Session(const Scratch& scratch) {
    int32_t st = 0;
    // The two file names must be the ones that Run and LLVMFuzzerTestOneInput write; otherwise
    // edits would not reach the files the driver works on.
    const std::string parameters = "<store_types>" + scratch.Path("types.ini") +
                                   "</store_types><stores>" + scratch.Path("stores.ini") +
                                   "</stores><major>2</major><env>97</env>";
    zolhost::OwnedString text(orv::plinth::Utf8ToUtf16(parameters));
    driver_.SetParameter(text.get(), &st);
    driver_.Initialize(&st);
    driver_.LoadModel(&model_, nullptr, 1, &st);
    Check(st == 0);
  }
  ~Session() {
    // Runs before the members are destroyed, so the driver still exists while its handles are
    // given back.
    for (Handle* handle : held_) handle->Release();
  }

  void Run(Input& input, const Scratch& scratch) {
    // Each step takes at least the byte that selects the operation, so short inputs end early; the
    // limit of 48 bounds the time spent on long ones.
    for (int step = 0; step < 48 && !input.empty(); ++step) {
      switch (input.Pick(11)) {
        case 0:
          List(kEntities[input.Pick(std::size(kEntities))]);
          break;
        case 1:
          CreateStoreType(input);
          break;
        case 2:
          CreateFileFilter(input);
          break;
        case 3:
          CreateStoreDefinition(input);
          break;
        case 4:
          Delete(input);
          break;
        case 5:
          Set(input);
          break;
        case 6:
          Read(input);
          break;
        case 7:
          // Refresh is an operation of its own and is not tied to the edits in case 8, so the
          // driver also meets changed files without having been told to refresh.
          driver_.Refresh();
          break;
        case 8:
          if (input.Pick(2) == 0) {
            scratch.Write("types.ini", kEdits[input.Pick(std::size(kEdits))]);
          } else {
            scratch.Write("stores.ini", kStoreEdits[input.Pick(std::size(kStoreEdits))]);
          }
          break;
        case 9:
          Channel(input);
          break;
        // Pick(11) gives 0 to 10, so only 10 arrives here.
        default:
          ByKey(input);
          break;
      }
      // Checking after each step makes a failure point at the operation that caused it.
      CheckHandles();
    }
  }

 private:
  zol::AppElement* Element(std::u16string_view name) { return model_.element(name); }
  // Lends a handle of any entity, valid or stale, and the caller must not release it. With nothing
  // held it returns null and uses up no input byte.
  Handle* Held(Input& input) { return held_.empty() ? nullptr : held_[input.Pick(held_.size())]; }
  // Takes over the caller's reference. Duplicates are not looked for: each entry stands for one
  // reference and gets one Release, here or in the destructor.
  void Hold(Handle* handle) {
    if (handle == nullptr) return;
    // Enough to meet stale ones again, few enough to stay fast.
    if (held_.size() >= 48) {
      // Its address may come back for a new handle, which must not count as the stale one.
      std::erase(stale_, held_.front());
      held_.front()->Release();
      held_.erase(held_.begin());
    }
    held_.push_back(handle);
  }

  // Each handle is valid or answers 34, and a stale one never becomes valid again.
  void CheckHandles() {
    for (Handle* handle : held_) {
      const bool stale = driver_.IsInstanceIdValid(handle) == 0;
      // An operation on a stale handle reports 34, and only that.
      if (stale) {
        zolhost::Attribute attribute(u"name");
        int32_t count = 0, st = 0;
        driver_.CountValues(handle, &attribute, &count, &st);
        Check(st == DataCache::ErrInvalidInstance);
      }
      const bool knownStale = std::find(stale_.begin(), stale_.end(), handle) != stale_.end();
      // Fails only for a handle that is valid now but was recorded as stale after an earlier step.
      Check(stale || !knownStale);
      if (stale && !knownStale) stale_.push_back(handle);
    }
  }

  void List(std::u16string_view entity) {
    zolhost::Request list;
    int32_t position = 0, st = 0;
    driver_.GetInstance(Element(entity), nullptr, 0, 16, &position, &list.get()->values, &st);
    // The status is not checked, since a refused listing is a fair answer; whatever handles did
    // arrive are taken over before the list is cleared.
    for (Handle* handle : list.handles()) Hold(handle);
    list.Clear();
  }

  void Create(std::u16string_view entity, zolhost::InitialValueSet& values) {
    Handle* made = nullptr;
    int32_t st = 0;
    driver_.CreateInstance(&made, nullptr, Element(entity), &values, &st);
    // Success and a handle must come together. A refusal is fine as long as it leaves the pointer
    // null, which Hold then ignores.
    Check((st == 0) == (made != nullptr));
    Hold(made);
  }

  void CreateStoreType(Input& input) {
    // The extra attribute can be name or filepath again, in which case the set receives two values
    // for one attribute.
    zolhost::Attribute name(u"name"), path(u"filepath"),
        extra(kAttributes[input.Pick(std::size(kAttributes))]);
    zolhost::Request nameValue(&name), pathValue(&path), extraValue(&extra);
    nameValue.SetStrings({input.Text()});
    pathValue.SetStrings({u"x.dll"});
    extraValue.SetStrings({input.Text()});
    // Declared after the requests it is given pointers to, so it is destroyed before them.
    zolhost::InitialValueSet values;
    values.Add(u"name", nameValue.get());
    values.Add(u"filepath", pathValue.get());
    if (input.Pick(2) == 0) values.Add(extra.name(), extraValue.get());
    Create(u"store_type", values);
  }

  void CreateFileFilter(Input& input) {
    zolhost::Attribute extension(u"extension"), description(u"description"),
        storeType(u"storetype"), user(u"userdefined");
    zolhost::Request extensionValue(&extension), descriptionValue(&description),
        storeTypeValue(&storeType), userValue(&user);
    extensionValue.SetStrings({input.Text()});
    descriptionValue.SetStrings({input.Text()});
    // The handle may belong to any entity or be stale, so the driver also has to cope with a
    // storetype that is no store type. With nothing held, the value is still added, but without a
    // handle.
    if (Handle* handle = Held(input)) storeTypeValue.SetHandles({handle});
    userValue.SetStrings({input.Pick(2) == 0 ? u"1" : u"0"});
    zolhost::InitialValueSet values;
    values.Add(u"extension", extensionValue.get());
    values.Add(u"description", descriptionValue.get());
    values.Add(u"storetype", storeTypeValue.get());
    values.Add(u"userdefined", userValue.get());
    Create(u"file_filter", values);
  }

  void CreateStoreDefinition(Input& input) {
    zolhost::Attribute name(u"name"), parameter(u"parameter"), storeType(u"storetype");
    zolhost::Request nameValue(&name), parameterValue(&parameter), storeTypeValue(&storeType);
    nameValue.SetStrings({input.Text()});
    parameterValue.SetStrings({input.Text()});
    if (Handle* handle = Held(input)) storeTypeValue.SetHandles({handle});
    zolhost::InitialValueSet values;
    values.Add(u"name", nameValue.get());
    values.Add(u"parameter", parameterValue.get());
    values.Add(u"storetype", storeTypeValue.get());
    Create(u"store_definition", values);
  }

  void Delete(Input& input) {
    int32_t st = 0;
    // The handle stays in held_ after the deletion, so that CheckHandles and later steps use it
    // again; its reference is given back as usual.
    if (Handle* handle = Held(input)) driver_.DeleteInstance(handle, &st);
  }

  void Set(Input& input) {
    Handle* handle = Held(input);
    if (handle == nullptr) return;
    zolhost::Attribute attribute(kAttributes[input.Pick(std::size(kAttributes))]);
    zolhost::Request request(&attribute);
    if (input.Pick(3) == 0) {
      // Held cannot return null here, because a handle was found above; it may return the same
      // one, which relates an instance to itself.
      if (Handle* other = Held(input)) request.SetHandles({other});
    } else {
      request.SetStrings({input.Text()});
    }
    int32_t st = 0;
    driver_.SetValues(handle, request.get(), &st);
  }

  void Read(Input& input) {
    Handle* handle = Held(input);
    if (handle == nullptr) return;
    const bool relation = input.Pick(2) == 0;
    zolhost::Attribute attribute(relation ? kRelations[input.Pick(std::size(kRelations))]
                                          : kAttributes[input.Pick(std::size(kAttributes))]);
    zolhost::Request request(&attribute, 1 + static_cast<int32_t>(input.Pick(3)),
                             static_cast<int32_t>(input.Pick(20)));
    int32_t st = 0, count = 0;
    driver_.CountValues(handle, &attribute, &count, &st);
    // Cleared so that a status left by CountValues cannot be mistaken for one of GetValues.
    st = 0;
    driver_.GetValues(handle, request.get(), &st);
    // Hold may release the oldest entry, which can be the handle just read, so that handle must
    // not be used after this loop.
    for (Handle* related : request.handles()) Hold(related);
    if (!request.handles().empty()) request.Clear();
  }

  void Channel(Input& input) {
    Handle* handle = Held(input);
    if (handle == nullptr) return;
    zolhost::Attribute attribute(input.Pick(2) == 0
                                     ? u"defaultfilefilter"
                                     : kAttributes[input.Pick(std::size(kAttributes))]);
    // Both range from 0 to 2 and are independent of the channel's real length, so positions past
    // its end are tried as well.
    const auto a = static_cast<uint32_t>(input.Pick(3)), b = static_cast<uint32_t>(input.Pick(3));
    int32_t st = 0;
    switch (input.Pick(3)) {
      case 0:
        driver_.SetChannelLength(handle, &attribute, a, &st);
        break;
      case 1:
        driver_.DeleteInChannel(handle, &attribute, a, b, &st);
        break;
      default:
        driver_.InsertInChannel(handle, &attribute, a, b, &st);
        break;
    }
  }

  void ByKey(Input& input) {
    Handle* handle = Held(input);
    if (handle == nullptr) return;
    zolhost::OwnedString key;
    int32_t st = 0;
    driver_.GetPersistentInstanceKey(handle, key.get(), &st);
    // A stale handle may have no key to give, so a refusal ends the step without a failure.
    if (st != 0) return;
    Handle* found = nullptr;
    driver_.GetInstanceByPersistentInstanceKey(key.get(), &found, &st);
    Check((st == 0) == (found != nullptr));
    // A key the driver just gave for a valid handle names that instance.
    if (found != nullptr) Check(found->IsEqual(handle));
    Hold(found);
  }

  // Declared before driver_, which gets its address, so it is initialised first and destroyed
  // later.
  int32_t constructed_ = 0;
  zolhost::Model model_;  // outlives the driver object below
  PLUGIN::ToDriver driver_{nullptr, &constructed_};
  std::vector<Handle*> held_;
  // Addresses for comparison only, without references of their own. Each is also in held_, because
  // Hold removes it here before releasing it.
  std::vector<Handle*> stale_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  static const bool ready = [] {
    // Set once, before the first Session creates a driver.
    DataCache::SetHostAllocator({&DaNew, &DaDelete});
    DataCache::LibraryXmlPlatform().Initialize();
    return true;
  }();
  (void)ready;
  // Both files are rewritten for each input, so edits made by one input do not carry over to the
  // next and a saved input replays from the same files.
  scratch.Write("types.ini", kTypes);
  scratch.Write("stores.ini", kStores);
  // Taken after the one-time setup, so that what it allocated belongs to the baseline.
  const std::size_t live = zolhost::LiveAllocations();
  {
    Input input(data, size);
    // The enclosing block ends the session before the counts below are compared; handles still
    // held would otherwise look like leaks.
    Session session(scratch);
    session.Run(input, scratch);
  }
  Check(zolhost::LiveAllocations() == live);
  Check(zolhost::BadReleases() == 0);
  // The names are discarded; reading is the test, and an exception that escapes here ends the run.
  for (const char* file : {"types.ini", "stores.ini"})
    PlgCfg::ini::SectionNames(
        orv::plinth::StringBase(orv::plinth::Utf8ToUtf16(scratch.Path(file))));
  return 0;
}

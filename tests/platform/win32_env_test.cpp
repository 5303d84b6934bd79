// The Windows environment: files, the atomic replace, locks held by two handles, leftovers,
// temporary files, process paths, the module search, path splitting, the registry and the task
// allocator, against the real system.

#include "platform/win32_env.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <thread>

#include <zol/task_memory.h>

#include "registry/registry.h"
#include "support/string_base.h"

namespace zol::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Creates or replaces the file `path` (UTF-8) with `bytes`.
bool WriteContents(const std::string& path, std::string_view bytes) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private folder in the temporary folder, removed at the end; its name holds a non-ASCII
// letter, so that every service converts paths both ways.
class Win32EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uint64_t random = 0;
    ASSERT_TRUE(env_.FillRandom(reinterpret_cast<uint8_t*>(&random), sizeof random));
    const std::string number = std::to_string(random);
    root_ = fs::temp_directory_path() /
            (u8"zol-w\u00e9-" + std::u8string(number.begin(), number.end()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(root_, ignored);
  }
  std::string PathOf(const std::string& name) const { return Utf8(root_ / fs::u8path(name)); }

  Win32Env env_{Flushing::Off};
  fs::path root_;
};

TEST_F(Win32EnvTest, FilesAreReadAndStamped) {
  const std::string path = PathOf("a.ini");
  ASSERT_TRUE(WriteContents(path, "[s]\r\nk=v\r\n"));
  std::string bytes;
  FileStamp read;
  ASSERT_EQ(env_.Read(path, 100, bytes, read), FsStatus::Ok);
  EXPECT_EQ(bytes, "[s]\r\nk=v\r\n");
  FileStamp stat;
  ASSERT_EQ(env_.Stat(path, stat), FsStatus::Ok);
  EXPECT_TRUE(stat.SameContentAs(read));
  EXPECT_TRUE(stat.regular);
  EXPECT_FALSE(stat.folder);
  EXPECT_EQ(stat.size, 10u);
  EXPECT_NE(stat.inode, 0u);
  EXPECT_EQ(stat.mode & 0222, 0222u);
  EXPECT_GT(stat.modifiedSeconds, 1600000000);  // seconds since 1970, not 1601

  // Rewritten with other content, the stamp differs.
  ASSERT_TRUE(WriteContents(path, "[s]\r\nk=changed\r\n"));
  ASSERT_EQ(env_.Stat(path, stat), FsStatus::Ok);
  EXPECT_FALSE(stat.SameContentAs(read));

  EXPECT_EQ(env_.Read(path, 5, bytes, read), FsStatus::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(env_.Read(PathOf("missing.ini"), 100, bytes, read), FsStatus::NotFound);
  EXPECT_EQ(env_.Read(PathOf("no\\such\\folder.ini"), 100, bytes, read), FsStatus::NotFound);
  EXPECT_NE(env_.Read(Utf8(root_), 100, bytes, read), FsStatus::Ok);  // a folder is no file

  ASSERT_EQ(env_.Stat(Utf8(root_), stat), FsStatus::Ok);
  EXPECT_TRUE(stat.folder);
  EXPECT_FALSE(stat.regular);

  EXPECT_EQ(env_.RemoveFile(path), FsStatus::Ok);
  EXPECT_FALSE(env_.Exists(path));
  EXPECT_EQ(env_.RemoveFile(path), FsStatus::Ok);
  // Malformed UTF-8 names no file at all.
  EXPECT_EQ(env_.Stat(Utf8(root_) + "\\bad\xff.ini", stat), FsStatus::NotFound);
}

TEST_F(Win32EnvTest, ReadOnlyAttributeIsTheReadOnlyMark) {
  const std::string path = PathOf("ro.ini");
  ASSERT_TRUE(WriteContents(path, "x"));
  ASSERT_TRUE(::SetFileAttributesW((root_ / "ro.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  FileStamp stamp;
  ASSERT_EQ(env_.Stat(path, stamp), FsStatus::Ok);
  EXPECT_EQ(stamp.mode & 0222, 0u);
  FileLock lock;
  EXPECT_EQ(env_.Lock(path, 0ms, lock), FsStatus::ReadOnly);
}

TEST_F(Win32EnvTest, ReplaceIsAtomicAndNeedsTheNameFreeWhenAsked) {
  const std::string target = PathOf("t.ini");
  ASSERT_TRUE(WriteContents(target, "old"));
  FileLock lock;
  ASSERT_EQ(env_.Lock(target, 1000ms, lock), FsStatus::Ok);
  // The writer holds the lock while it replaces the file; a reader still reads the old content.
  NewFile file;
  ASSERT_EQ(env_.CreateBeside(target, &lock.stamp, file), FsStatus::Ok);
  const std::string name = fs::path(fs::u8path(file.path)).filename().string();
  EXPECT_EQ(fs::path(fs::u8path(file.path)).parent_path(), root_);
  EXPECT_TRUE(name.starts_with(Win32Env::NewFilePrefix(target))) << name;
  EXPECT_EQ(name.size(), Win32Env::NewFilePrefix(target).size() + 16 + 4);
  ASSERT_EQ(env_.Write(file, "new"), FsStatus::Ok);
  ASSERT_EQ(env_.Flush(file), FsStatus::Ok);
  // The writer's handle lets in an opener that does not share deletion (the C runtime's).
  EXPECT_EQ(Contents(fs::u8path(file.path)), "new");
  std::string bytes;
  FileStamp stamp;
  ASSERT_EQ(env_.Read(target, 100, bytes, stamp), FsStatus::Ok);
  EXPECT_EQ(bytes, "old");
  ASSERT_EQ(env_.Rename(file, target, true), FsStatus::Ok);
  ASSERT_EQ(env_.FlushFolder(target), FsStatus::Ok);
  EXPECT_EQ(Contents(root_ / "t.ini"), "new");
  env_.Discard(file);  // renamed: stays in place
  env_.Unlock(lock);
  EXPECT_EQ(Contents(root_ / "t.ini"), "new");

  // No replace: a taken name is Exists and the new file is removed by Discard.
  NewFile second;
  ASSERT_EQ(env_.CreateBeside(target, nullptr, second), FsStatus::Ok);
  ASSERT_EQ(env_.Write(second, "other"), FsStatus::Ok);
  EXPECT_EQ(env_.Rename(second, target, false), FsStatus::Exists);
  const std::string secondPath = second.path;
  env_.Discard(second);
  EXPECT_FALSE(env_.Exists(secondPath));
  EXPECT_EQ(Contents(root_ / "t.ini"), "new");

  // Onto a free name it is a plain rename.
  NewFile third;
  ASSERT_EQ(env_.CreateBeside(PathOf("fresh.ini"), nullptr, third), FsStatus::Ok);
  ASSERT_EQ(env_.Write(third, "fresh"), FsStatus::Ok);
  ASSERT_EQ(env_.Rename(third, PathOf("fresh.ini"), false), FsStatus::Ok);
  env_.Discard(third);
  EXPECT_EQ(Contents(root_ / "fresh.ini"), "fresh");

  NewFile missing;
  EXPECT_EQ(env_.CreateBeside(PathOf("no\\such\\t.ini"), nullptr, missing), FsStatus::NotFound);
}

// A long name is cut for the new file's name, between characters: a name cut inside one would not
// convert to the system's UTF-16.
TEST_F(Win32EnvTest, LongNonAsciiNamesAreCutBetweenCharacters) {
  std::string name = "a";
  // Then 120 bytes of U+00E9: byte 100 is inside one.
  for (int i = 0; i < 60; ++i) name += "\xc3\xa9";
  const std::string target = PathOf(name + ".ini");
  ASSERT_TRUE(WriteContents(target, "x"));
  EXPECT_EQ(Win32Env::NewFilePrefix(target), ".zolini-" + name.substr(0, 99) + "-");
  FileLock lock;
  ASSERT_EQ(env_.Lock(target, 0ms, lock), FsStatus::Ok);
  NewFile file;
  ASSERT_EQ(env_.CreateBeside(target, &lock.stamp, file), FsStatus::Ok);
  ASSERT_EQ(env_.Rename(file, target, true), FsStatus::Ok);
  env_.Discard(file);
  env_.Unlock(lock);
}

TEST_F(Win32EnvTest, LockExcludesASecondHandleUntilUnlocked) {
  const std::string target = PathOf("l.ini");
  ASSERT_TRUE(WriteContents(target, "content"));
  FileLock first;
  ASSERT_EQ(env_.Lock(target, 0ms, first), FsStatus::Ok);
  FileLock second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(env_.Lock(target, 200ms, second), FsStatus::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  // The lock stands in nobody's way of reading.
  std::string bytes;
  FileStamp stamp;
  EXPECT_EQ(env_.Read(target, 100, bytes, stamp), FsStatus::Ok);
  EXPECT_EQ(bytes, "content");

  // A waiter gets the lock once the holder lets go.
  std::atomic<FsStatus> waited{FsStatus::IoError};
  std::thread waiter([&] { waited = env_.Lock(target, 5000ms, second); });
  std::this_thread::sleep_for(100ms);
  env_.Unlock(first);
  waiter.join();
  EXPECT_EQ(waited.load(), FsStatus::Ok);
  EXPECT_TRUE(second.stamp.SameContentAs(stamp));
  env_.Unlock(second);

  FileLock none;
  EXPECT_EQ(env_.Lock(PathOf("missing.ini"), 0ms, none), FsStatus::NotFound);
}

TEST_F(Win32EnvTest, LockOfAFileRemovedWhileWaitingIsStale) {
  const std::string target = PathOf("s.ini");
  ASSERT_TRUE(WriteContents(target, "content"));
  FileLock holder;
  ASSERT_EQ(env_.Lock(target, 0ms, holder), FsStatus::Ok);
  std::atomic<FsStatus> waited{FsStatus::IoError};
  FileLock waiterLock;
  std::thread waiter([&] { waited = env_.Lock(target, 5000ms, waiterLock); });
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(env_.RemoveFile(target), FsStatus::Ok);
  env_.Unlock(holder);
  waiter.join();
  EXPECT_EQ(waited.load(), FsStatus::Stale);
}

TEST_F(Win32EnvTest, LeftoversOfDeadWritersGoLiveOnesStay) {
  const std::string target = PathOf("w.ini");
  ASSERT_TRUE(WriteContents(target, "content"));
  const std::string prefix = Win32Env::NewFilePrefix(target);
  const fs::path leftover = root_ / (prefix + "0123456789abcdef.tmp");
  const fs::path foreign = root_ / (prefix + "0123456789abcdeg.tmp");  // not a name we give
  std::ofstream(leftover) << "x";
  std::ofstream(foreign) << "x";
  NewFile live;
  ASSERT_EQ(env_.CreateBeside(target, nullptr, live), FsStatus::Ok);
  FileLock lock;
  ASSERT_EQ(env_.Lock(target, 0ms, lock), FsStatus::Ok);
  env_.RemoveLeftovers(target);
  env_.Unlock(lock);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(env_.Exists(live.path));
  env_.Discard(live);
}

// Temporary files are made in the library's own folder in the temporary folder, written and read
// through their handle, and removed by Discard; files there whose maker is gone are removed by
// the next maker, those still open stay.
TEST_F(Win32EnvTest, TemporaryFilesLiveInTheLibrarysFolderWhileTheirMakerHoldsThem) {
  NewFile file;
  ASSERT_EQ(env_.CreateTempFile(Utf8(root_), "VXA", file), FsStatus::Ok);
  const fs::path made = fs::u8path(file.path);
  EXPECT_EQ(made.parent_path(), root_ / "zolConfiguration");
  EXPECT_TRUE(made.filename().string().starts_with("VXA")) << file.path;
  EXPECT_TRUE(fs::is_regular_file(made));
  ASSERT_EQ(env_.Write(file, "icon"), FsStatus::Ok);
  std::string bytes;
  ASSERT_EQ(env_.ReadBack(file, 100, bytes), FsStatus::Ok);
  EXPECT_EQ(bytes, "icon");
  EXPECT_EQ(env_.ReadBack(file, 3, bytes), FsStatus::TooLarge);
  EXPECT_EQ(Contents(made), "icon");  // a reader by name is not kept out

  const fs::path leftover = root_ / "zolConfiguration" / "VXAdead00";
  const fs::path foreign = root_ / "zolConfiguration" / "VXAdead00.tmp";  // not a name we give
  std::ofstream(leftover) << "x";
  std::ofstream(foreign) << "x";
  NewFile other;
  ASSERT_EQ(env_.CreateTempFile(Utf8(root_), "VXA", other), FsStatus::Ok);
  EXPECT_NE(other.path, file.path);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(made));
  env_.Discard(file);
  env_.Discard(other);
  EXPECT_FALSE(fs::exists(made));

  NewFile none;
  EXPECT_EQ(env_.CreateTempFile(PathOf("missing"), "VXA", none), FsStatus::NotFound);
  EXPECT_TRUE(none.path.empty());
}

TEST_F(Win32EnvTest, ResolveLinksGivesTheFullPathAlsoOfANewFile) {
  const std::string path = PathOf("r.ini");
  ASSERT_TRUE(WriteContents(path, "x"));
  std::string target;
  ASSERT_EQ(env_.ResolveLinks(path, target), FsStatus::Ok);
  EXPECT_TRUE(fs::equivalent(fs::u8path(target), root_ / "r.ini")) << target;
  ASSERT_EQ(env_.ResolveLinks(PathOf("new.ini"), target), FsStatus::Ok);
  EXPECT_EQ(fs::u8path(target).filename(), "new.ini");
  EXPECT_TRUE(fs::equivalent(fs::u8path(target).parent_path(), root_)) << target;
  EXPECT_EQ(env_.ResolveLinks(PathOf("no\\such\\new.ini"), target), FsStatus::NotFound);
}

TEST(Win32Process, PathsAndVariables) {
  Win32Env env;
  const std::string executable = env.ExecutablePath();
  EXPECT_TRUE(fs::is_regular_file(fs::u8path(executable))) << executable;
  // Linked into the test program, the library's folder is the program's.
  EXPECT_EQ(env.LibraryFolder(), FolderOf(executable));
  const std::string current = env.CurrentDirectory();
  EXPECT_TRUE(fs::equivalent(fs::u8path(current), fs::current_path())) << current;
  const std::string temp = env.TempFolder();
  EXPECT_FALSE(temp.ends_with("\\"));
  EXPECT_TRUE(fs::is_directory(fs::u8path(temp))) << temp;

  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZOL_W32_TEST", L"caf\u00e9"));
  EXPECT_EQ(env.Variable("ZOL_W32_TEST"), std::optional<std::string>("caf\xc3\xa9"));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZOL_W32_TEST", L""));
  EXPECT_EQ(env.Variable("ZOL_W32_TEST"), std::optional<std::string>(""));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZOL_W32_TEST", nullptr));
  EXPECT_EQ(env.Variable("ZOL_W32_TEST"), std::nullopt);

  uint8_t a[32] = {};
  uint8_t b[32] = {};
  ASSERT_TRUE(env.FillRandom(a, sizeof a));
  ASSERT_TRUE(env.FillRandom(b, sizeof b));
  EXPECT_NE(std::string(a, a + 32), std::string(b, b + 32));
}

// A test environment with the library folder and PATH of its own, as a host's would be.
class SearchEnv : public Win32Env {
 public:
  std::string library;
  std::optional<std::string> path;
  std::string LibraryFolder() override { return library; }
  std::optional<std::string> Variable(const std::string& name) override {
    return name == "PATH" ? path : Win32Env::Variable(name);
  }
};

TEST_F(Win32EnvTest, ModuleSearchSkipsTheCurrentDirectory) {
  fs::create_directories(root_ / "lib");
  fs::create_directories(root_ / "path");
  fs::create_directories(root_ / "cwd");
  std::ofstream(root_ / "lib" / "both.dll") << "x";
  std::ofstream(root_ / "path" / "both.dll") << "x";
  std::ofstream(root_ / "path" / "onpath.dll") << "x";
  std::ofstream(root_ / "cwd" / "here.dll") << "x";
  SearchEnv env;
  env.library = Utf8(root_ / "lib");
  env.path = "cwd;\"" + Utf8(root_ / "path") + "\"";
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "cwd");
  EXPECT_EQ(fs::u8path(env.FindModule("both.dll")), root_ / "lib" / "both.dll");
  EXPECT_EQ(fs::u8path(env.FindModule("onpath.dll")), root_ / "path" / "onpath.dll");
  // Neither the current directory nor a relative PATH entry is searched.
  EXPECT_EQ(env.FindModule("here.dll"), "");
  const std::string system = env.FindModule("kernel32.dll");
  EXPECT_TRUE(fs::is_regular_file(fs::u8path(system))) << system;
  EXPECT_EQ(env.FindModule(Utf8(root_ / "cwd" / "here.dll")), Utf8(root_ / "cwd" / "here.dll"));
  EXPECT_EQ(env.FindModule(""), "");
  fs::current_path(before);

  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  EXPECT_NE(env.FindSymbol(kernel, "GetProcAddress"), nullptr);
  EXPECT_EQ(env.FindSymbol(kernel, "NoSuchFunction"), nullptr);
  EXPECT_EQ(env.FindSymbol(nullptr, "GetProcAddress"), nullptr);
}

// The temporary folder is TMP, else TEMP, when it names a folder, asked through the environment.
TEST_F(Win32EnvTest, TemporaryFolderFollowsTheEnvironmentsVariables) {
  struct VariableEnv : Win32Env {
    std::map<std::string, std::string> values;
    std::optional<std::string> Variable(const std::string& name) override {
      auto found = values.find(name);
      return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
  } env;
  fs::create_directories(root_ / "tmp");
  fs::create_directories(root_ / "temp");
  env.values = {{"TMP", Utf8(root_ / "tmp") + "\\"}, {"TEMP", Utf8(root_ / "temp")}};
  EXPECT_EQ(fs::u8path(env.TempFolder()), root_ / "tmp");
  env.values["TMP"] = Utf8(root_ / "missing");
  EXPECT_EQ(fs::u8path(env.TempFolder()), root_ / "temp");
  env.values.clear();
  EXPECT_TRUE(fs::is_directory(fs::u8path(env.TempFolder())));
}

TEST(Win32Paths, FolderOfAndJoinFolderTakeBothSeparators) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\a\\b.ini", "C:\\a"},
      {"C:/a/b.ini", "C:/a"},
      {"C:\\a/b.ini", "C:\\a"},
      {"C:\\b.ini", "C:\\"},
      {"C:b.ini", "C:"},
      {"\\b.ini", "\\"},
      {"/b.ini", "/"},
      {"b.ini", "."},
      {"\\\\server\\share\\b.ini", "\\\\server\\share"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  EXPECT_EQ(JoinFolder("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(JoinFolder("C:\\", "b"), "C:\\b");
  EXPECT_EQ(JoinFolder("C:/a/", "b"), "C:/a/b");
  EXPECT_EQ(JoinFolder("C:", "b"), "C:b");
  EXPECT_EQ(Win32Env::NewFilePrefix("C:\\a/b\\c.ini"), ".zolini-c.ini-");
}

// A key of the user's registry made for the test and removed afterwards.
class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = L"Software\\ZolConfigurationTest\\" + std::to_wstring(::GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"C:\\Program Files\\Orvelle";
    const DWORD number = 0x01020304;
    ::RegSetValueExW(key, L"Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    ::RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                     sizeof number);
    ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"dflt"), 10);
    ::RegCloseKey(key);
  }
  void TearDown() override {
    // Only this process's key: tests of other processes may be using theirs. The parent goes
    // with the last of them (deleting a key that still has subkeys fails).
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZolConfigurationTest");
  }
  std::u16string Path() const { return std::u16string(path_.begin(), path_.end()); }

  std::wstring path_;
  Win32Env env_;
};

TEST_F(Win32RegistryTest, ValuesOfAKeyAreReadWithTypesAndBytes) {
  registry::RegistryKeyData key;
  ASSERT_EQ(
      registry::OpenRegistryKey(env_, registry::RegistryRoot::CurrentUser, Path(), false, u"", key),
      0);
  const registry::RegistryValue* folder = key.FindValue(u"FOLDER");  // names without regard to case
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->name, u"Folder");
  EXPECT_EQ(folder->type, registry::kRegSz);
  EXPECT_EQ(registry::RegistryValueText(*folder), u"C:\\Program Files\\Orvelle");
  const registry::RegistryValue* count = key.FindValue(u"Count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->type, registry::kRegDword);
  EXPECT_EQ(count->data, std::string("\x04\x03\x02\x01", 4));
  const registry::RegistryValue* unnamed = key.FindValue(u"");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(registry::RegistryValueText(*unnamed), u"dflt");

  // One trailing backslash is the same key.
  EXPECT_EQ(registry::OpenRegistryKey(env_, registry::RegistryRoot::CurrentUser, Path() + u"\\",
                                      false, u"", key),
            0);
}

TEST_F(Win32RegistryTest, FailuresAnswerTheRegistryErrorNumbers) {
  registry::RegistryKeyData key;
  const struct {
    std::u16string path;
    bool write;
    std::u16string machine;
    int error;
  } cases[] = {
      {Path() + u"\\Missing", false, u"", registry::kRegistryKeyMissing},
      {u"\\" + Path(), false, u"", registry::kRegistryKeyMissing},
      {Path(), true, u"", registry::kRegistryReadOnly},
      {Path(), false, u"\\\\other", registry::kRegistryNoRemote},
  };
  for (const auto& c : cases) {
    key.values[u"stale"] = {};
    EXPECT_EQ(registry::OpenRegistryKey(env_, registry::RegistryRoot::CurrentUser, c.path, c.write,
                                        c.machine, key),
              c.error);
    EXPECT_TRUE(key.values.empty());
  }
}

// The string buffers come from the COM task allocator, so that a Windows host frees them there.
TEST(TaskMemory, StringBuffersAreTheComTaskAllocators) {
  IMalloc* allocator = nullptr;
  ASSERT_EQ(::CoGetMalloc(1, &allocator), S_OK);
  orv::plinth::StringBase text(u"driver text");
  EXPECT_EQ(allocator->DidAlloc(const_cast<char16_t*>(text.c_str())), 1);
  void* block = zol::TaskAlloc(16);
  EXPECT_EQ(allocator->DidAlloc(block), 1);
  block = zol::TaskRealloc(block, 4096);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(allocator->DidAlloc(block), 1);
  ::CoTaskMemFree(block);
  allocator->Release();
}

}  // namespace
}  // namespace zol::platform

/*
 * Exercises the free functions for module search, process folders, temporary files, whole-file
 * access and random bytes against the real file system and process environment. Files are laid out
 * under a scratch folder, variables are set for a scope, and failures are read from an empty
 * string or a false result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_io.h"
#include "platform/guid_random.h"
#include "pe/module_file.h"
#include "platform/process_paths.h"
#include "platform/temp_file.h"
#include "scratch.h"

namespace zol::platform {
namespace {

namespace fs = std::filesystem;
using test::Scratch;
using test::ScopedEnv;
using pe::FindModuleFile;
using pe::LoadModuleResource;
using pe::ModuleProductVersion;
using pe::ResourceType;

TEST(ModuleSearch, BareNamesSkipTheCurrentDirectoryAndRelativeFolders) {
  Scratch scratch;
  scratch.Write("cwd/probe.dll", "in the current directory");
  scratch.Write("lib/probe.dll", "in a library folder");
  fs::current_path(scratch.root() / "cwd");
  {
    // The empty entry and "." would both lead to the probe in the current directory, so finding
    // nothing shows that they are skipped; the last entry is absolute but does not exist.
    ScopedEnv path("LD_LIBRARY_PATH", std::string(":.:lib:") + (scratch.root() / "nowhere").string());
    EXPECT_EQ(FindModuleFile("probe.dll"), "");
  }
  // Empty entries are passed over without ending the search, which goes on to the absolute folder
  // behind them.
  ScopedEnv path("LD_LIBRARY_PATH", "::" + (scratch.root() / "lib").string());
  EXPECT_EQ(FindModuleFile("probe.dll"), (scratch.root() / "lib" / "probe.dll").string());
  // A name with a slash is a path, taken as it is (here relative to the current directory).
  EXPECT_EQ(FindModuleFile("./probe.dll"), "./probe.dll");
  EXPECT_EQ(FindModuleFile("./missing.dll"), "");
  EXPECT_EQ(FindModuleFile(""), "");
}

TEST(ModuleSearch, ExecutableFolderComesBeforeLibraryPath) {
  Scratch scratch;
  // Tests are linked statically, so the driver's own folder is the executable's folder here.
  fs::path exeFolder = fs::path(ExecutablePath()).parent_path();
  // The probe goes into the real executable folder, so its name carries the scratch folder's name
  // to keep it from matching a file already there.
  std::string name = "zol-probe-" + scratch.root().filename().string() + ".dll";
  scratch.Write("lib/" + name, "library path");
  test::WriteFile(exeFolder / name, "executable folder");
  ScopedEnv path("LD_LIBRARY_PATH", (scratch.root() / "lib").string());
  std::string found = FindModuleFile(name);
  // This copy lies outside the scratch folder, so the test deletes it itself, before the check.
  fs::remove(exeFolder / name);
  EXPECT_EQ(found, (exeFolder / name).string());
}

TEST(ModuleSearch, ResourceOfMissingOrNonImageModule) {
  Scratch scratch;
  // The old content shows that a failed load clears the output instead of leaving it untouched.
  std::string bytes = "left over";
  EXPECT_FALSE(LoadModuleResource((scratch.root() / "none.dll").string(), ResourceType::FromText(u"x"), 1, bytes));
  EXPECT_EQ(bytes, "");
  fs::path text = scratch.Write("text.dll", "not an image");
  EXPECT_FALSE(LoadModuleResource(text.string(), ResourceType::FromText(u"x"), 1, bytes));
  EXPECT_EQ(ModuleProductVersion(text.string()), u"");
  EXPECT_EQ(ModuleProductVersion(scratch.root().string()), u"");  // a folder
}

TEST(ProcessPaths, Folders) {
  EXPECT_TRUE(fs::exists(ExecutablePath()));
  // The folder keeps its closing slash, so a file name can be appended directly; a bare name has
  // an empty folder.
  EXPECT_EQ(FolderOf("/a/b/c.dll"), "/a/b/");
  EXPECT_EQ(FolderOf("c.dll"), "");
  Scratch scratch;
  fs::current_path(scratch.root());
  EXPECT_EQ(CurrentDirectory(), scratch.root().string());
}

TEST(ProcessPaths, TempFolderIsTmpdirOnlyWhenItIsAFolder) {
  Scratch scratch;
  // Nothing in this test has set TMPDIR yet, so this relies on the scratch object having made its
  // own folder the temporary one.
  EXPECT_EQ(TempFolder(), scratch.tmp().string());
  {
    ScopedEnv slash("TMPDIR", scratch.tmp().string() + "/");
    EXPECT_EQ(TempFolder(), scratch.tmp().string());
  }
  fs::path file = scratch.Write("file", "x");
  // Unset, empty, a plain file and a missing folder each fall back to "/tmp".
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(file.string()),
        std::optional<std::string>((scratch.root() / "missing").string())}) {
    ScopedEnv tmpdir("TMPDIR", value);
    EXPECT_EQ(TempFolder(), "/tmp");
  }
}

TEST(TempFiles, UniqueEmptyPrivateFiles) {
  Scratch scratch;
  std::string first = CreateUniqueTempFile(scratch.tmp().string(), "VXA");
  // The closing slash must make no difference: both files are expected directly in the same
  // folder.
  std::string second = CreateUniqueTempFile(scratch.tmp().string() + "/", "VXA");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(fs::path(path).parent_path(), scratch.tmp());
    EXPECT_EQ(fs::path(path).filename().string().rfind("VXA", 0), 0u);
    EXPECT_EQ(fs::file_size(path), 0u);
    // Only the owner may read and write. The mask leaves the nine permission bits, so other mode
    // bits do not affect the comparison.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(CreateUniqueTempFile((scratch.root() / "missing").string(), "VXA"), "");
  EXPECT_EQ(CreateUniqueTempFile("", "VXA"), "");
}

TEST(TempFiles, WriteReplacesAndRemove) {
  Scratch scratch;
  fs::path target = scratch.Write("target", "old and longer content");
  // The new content is shorter than the old, so a write that did not cut the file would leave old
  // text after "new".
  EXPECT_TRUE(WriteFileReplacing(target.string(), "new"));
  EXPECT_EQ(test::ReadFile(target), "new");
  // A missing parent folder makes the write fail and is not created on the way.
  EXPECT_FALSE(WriteFileReplacing((scratch.root() / "missing" / "x").string(), "new"));
  EXPECT_FALSE(fs::exists(scratch.root() / "missing"));
  EXPECT_TRUE(RemoveFile(target.string()));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(RemoveFile(target.string()));  // already gone
}

TEST(WholeFileRead, RefusesFilesBeyondTheLimit) {
  Scratch scratch;
  fs::path file = scratch.Write("five.bin", "12345");
  // The limit is inclusive: five bytes pass at 5 and are refused at 4. Zero is a real limit, not a
  // sign for none, and a refused read leaves no partial bytes.
  struct Case {
    size_t limit;
    bool read;
  } cases[] = {{5, true}, {4, false}, {0, false}};
  for (const Case& c : cases) {
    std::string bytes = "left over";
    EXPECT_EQ(ReadWholeFile(file.string(), bytes, c.limit), c.read) << c.limit;
    EXPECT_EQ(bytes, c.read ? "12345" : "") << c.limit;
  }
  std::string bytes;
  // An empty file fits even a limit of zero.
  EXPECT_TRUE(ReadWholeFile(scratch.Write("empty.bin", "").string(), bytes, 0));
  EXPECT_FALSE(ReadWholeFile(scratch.root().string(), bytes));  // a folder
}

TEST(RandomBytes, FillsTheWholeBuffer) {
  std::vector<uint8_t> a(64, 0), b(64, 0);
  ASSERT_TRUE(FillRandomBytes(a.data(), a.size()));
  ASSERT_TRUE(FillRandomBytes(b.data(), b.size()));
  // Both buffers start as zeros, so a call that reported success without writing would leave them
  // equal. Two random fills of 64 bytes agree by chance once in 2^512.
  EXPECT_NE(a, b);
  // A request for no bytes succeeds, even with a null pointer.
  EXPECT_TRUE(FillRandomBytes(nullptr, 0));
}

}  // namespace
}  // namespace zol::platform

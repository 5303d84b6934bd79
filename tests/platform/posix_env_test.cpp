// The POSIX environment: the module search and pinning, process paths, the temporary folder and
// the temporary files in the user's folder below it, whole-file reads, writes stopped by the
// system, removal, randomness; and the folder and name helpers of env.h.

#include "platform/posix_env.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "scratch.h"

namespace zol::platform {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

std::string ModeOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

// A bare name is looked for in the library's folder, then the executable's, then each absolute
// folder of LD_LIBRARY_PATH in its order; the first regular file found is taken.
TEST(FindModule, BareNameSearchOrder) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  for (const char* folder : {"lib", "exe", "ld1", "ld2"})
    fs::create_directories(scratch.root() / folder);
  env.SetLibraryFolder((scratch.root() / "lib").string());
  env.SetExecutablePath((scratch.root() / "exe" / "host").string());
  env.SetVariable("LD_LIBRARY_PATH",
                  (scratch.root() / "ld1").string() + ":" + (scratch.root() / "ld2").string());
  struct Case {
    const char* name;
    std::vector<const char*> holders;
    const char* found;  // the folder whose file is taken; empty: none
  } cases[] = {
      {"all.dll", {"lib", "exe", "ld1", "ld2"}, "lib"},
      {"exe.dll", {"exe", "ld1", "ld2"}, "exe"},
      {"ld1.dll", {"ld2", "ld1"}, "ld1"},
      {"ld2.dll", {"ld2"}, "ld2"},
      {"none.dll", {}, ""},
  };
  for (const Case& c : cases) {
    for (const char* holder : c.holders) scratch.Write(std::string(holder) + "/" + c.name, holder);
  }
  // A folder of the module's name is not the module: the search goes on.
  fs::create_directories(scratch.root() / "lib" / "folder.dll");
  scratch.Write("exe/folder.dll", "exe");
  for (const Case& c : cases) {
    const std::string expected = *c.found ? (scratch.root() / c.found / c.name).string() : "";
    EXPECT_EQ(env.FindModule(c.name), expected) << c.name;
  }
  EXPECT_EQ(env.FindModule("folder.dll"), (scratch.root() / "exe" / "folder.dll").string());
}

// The current directory is never searched: not for a bare name, not through an empty or relative
// entry of LD_LIBRARY_PATH, not through a relative library or executable folder. A name with a
// separator is a path, taken as it is when a regular file is there.
TEST(FindModule, RefusesTheCurrentDirectoryAndWhatIsNotAFile) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  scratch.Write("cwd/probe.dll", "in the current directory");
  scratch.Write("cwd/lib/probe.dll", "in a folder relative to it");
  scratch.Write("lib/probe.dll", "in a library folder");
  fs::current_path(scratch.root() / "cwd");
  env.SetLibraryFolder("lib");
  env.SetExecutablePath("lib/host");
  env.SetVariable("LD_LIBRARY_PATH",
                  std::string(":.:lib:./lib:") + (scratch.root() / "nowhere").string());
  EXPECT_EQ(env.FindModule("probe.dll"), "");
  env.SetVariable("LD_LIBRARY_PATH", "::" + (scratch.root() / "lib").string());
  EXPECT_EQ(env.FindModule("probe.dll"), (scratch.root() / "lib" / "probe.dll").string());

  EXPECT_EQ(env.FindModule("./probe.dll"), "./probe.dll");  // relative to the current directory
  EXPECT_EQ(env.FindModule((scratch.root() / "lib" / "probe.dll").string()),
            (scratch.root() / "lib" / "probe.dll").string());
  EXPECT_EQ(env.FindModule("./missing.dll"), "");
  EXPECT_EQ(env.FindModule(scratch.root().string() + "/lib"), "");  // a folder
  EXPECT_EQ(env.FindModule(""), "");
  EXPECT_EQ(env.FindModule("."), "");
  EXPECT_EQ(env.FindModule(".."), "");
}

TEST(ProcessPaths, ExecutableLibraryAndCurrentFolders) {
  PosixEnv env;
  const std::string executable = env.ExecutablePath();
  EXPECT_TRUE(fs::is_regular_file(executable)) << executable;
  // Tests are linked statically, so the library's folder is the executable's.
  EXPECT_EQ(env.LibraryFolder(), FolderOf(executable));
  Scratch scratch;
  fs::current_path(scratch.root());
  EXPECT_EQ(env.CurrentDirectory(), scratch.root().string());
}

TEST(ProcessPaths, FolderOfAndJoinFolder) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/a/b/c.dll", "/a/b"}, {"/c.dll", "/"}, {"c.dll", "."}, {"a/c.dll", "a"}, {"/a/b/", "/a/b"}};
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  EXPECT_EQ(JoinFolder("/a/b", "c.dll"), "/a/b/c.dll");
  EXPECT_EQ(JoinFolder("/", "c.dll"), "/c.dll");
  EXPECT_EQ(JoinFolder(".", "c.dll"), "./c.dll");
  EXPECT_EQ(JoinFolder(FolderOf("/a/b/c.dll"), "d.dll"), "/a/b/d.dll");
}

// TMPDIR counts only when it names a folder (trailing separators dropped); else /tmp.
TEST(ProcessPaths, TempFolderIsTmpdirOnlyWhenItIsAFolder) {
  Scratch scratch;
  test::TestEnv env;  // its temporary folder not set: the POSIX answer, from its variables
  env.SetVariable("TMPDIR", scratch.tmp().string());
  EXPECT_EQ(env.TempFolder(), scratch.tmp().string());
  env.SetVariable("TMPDIR", scratch.tmp().string() + "//");
  EXPECT_EQ(env.TempFolder(), scratch.tmp().string());
  env.SetVariable("TMPDIR", "/");
  EXPECT_EQ(env.TempFolder(), "/");
  const fs::path file = scratch.Write("file", "x");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(file.string()),
        std::optional<std::string>((scratch.root() / "missing").string())}) {
    env.SetVariable("TMPDIR", value);
    EXPECT_EQ(env.TempFolder(), "/tmp") << value.value_or("(unset)");
  }
}

// New temporary files are empty, distinct and private (0600) whatever the process's umask, in the
// user's own folder (0700) below the temporary folder; Discard removes them.
TEST(TempFiles, UniqueEmptyPrivateFilesInTheUsersFolder) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  const mode_t mask = ::umask(0777);
  NewFile first, second;
  const FsStatus firstStatus = env.CreateTempFile(scratch.tmp().string(), "VXA", first);
  const FsStatus secondStatus = env.CreateTempFile(scratch.tmp().string() + "/", "VXA", second);
  ::umask(mask);
  ASSERT_EQ(firstStatus, FsStatus::Ok);
  ASSERT_EQ(secondStatus, FsStatus::Ok);
  EXPECT_NE(first.path, second.path);
  const fs::path userFolder = UserTempFolder(scratch.tmp().string());
  EXPECT_EQ(userFolder, scratch.tmp() / ("zolConfiguration-" + std::to_string(::geteuid())));
  EXPECT_EQ(ModeOf(userFolder), "0700");
  for (const NewFile* file : {&first, &second}) {
    EXPECT_EQ(fs::path(file->path).parent_path(), userFolder);
    EXPECT_EQ(fs::path(file->path).filename().string().rfind("VXA", 0), 0u);
    EXPECT_EQ(fs::file_size(file->path), 0u);
    EXPECT_EQ(ModeOf(file->path), "0600");
  }
  env.Discard(first);
  env.Discard(second);
  EXPECT_TRUE(fs::is_empty(userFolder));

  NewFile none;
  EXPECT_EQ(env.CreateTempFile((scratch.root() / "missing").string(), "VXA", none),
            FsStatus::NotFound);
  EXPECT_EQ(env.CreateTempFile("", "VXA", none), FsStatus::NotFound);
  EXPECT_EQ(none.handle, -1);
  EXPECT_EQ(none.path, "");
}

// A temporary file is written and read through the handle that made it: a link put at its name
// meanwhile leads nowhere, and the file it points at stays as it was.
TEST(TempFiles, WrittenAndReadThroughTheirHandle) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  const fs::path victim = scratch.Write("victim.ini", "precious");
  NewFile file;
  ASSERT_EQ(env.CreateTempFile(scratch.tmp().string(), "VXA", file), FsStatus::Ok);
  ASSERT_EQ(::unlink(file.path.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), file.path.c_str()), 0);
  EXPECT_EQ(env.Write(file, "icon bytes"), FsStatus::Ok);
  std::string bytes;
  EXPECT_EQ(env.ReadBack(file, 100, bytes), FsStatus::Ok);
  EXPECT_EQ(bytes, "icon bytes");
  EXPECT_EQ(env.ReadBack(file, 9, bytes), FsStatus::TooLarge);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(test::ReadFile(victim), "precious");
  env.Discard(file);
  EXPECT_EQ(test::ReadFile(victim), "precious");
}

// The user's folder is used only when it is a folder of this user's alone: not a link (which could
// lead into another user's folder) and not a file; nothing is made through either.
TEST(TempFiles, UsersFolderMustBeAFolderOfTheUsersOwn) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  const fs::path userFolder = UserTempFolder(scratch.tmp().string());
  fs::create_directories(scratch.root() / "elsewhere");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link to a folder",
       [&] { fs::create_directory_symlink(scratch.root() / "elsewhere", userFolder); }},
      {"a file", [&] { test::WriteFile(userFolder, ""); }},
  };
  for (const Case& c : cases) {
    c.make();
    NewFile file;
    EXPECT_EQ(env.CreateTempFile(scratch.tmp().string(), "VXA", file), FsStatus::AccessDenied)
        << c.what;
    EXPECT_TRUE(fs::is_empty(scratch.root() / "elsewhere")) << c.what;
    fs::remove(userFolder);
  }
  // A folder of this user's whose bits were opened up is closed again.
  fs::create_directory(userFolder);
  fs::permissions(userFolder, fs::perms::all);
  NewFile file;
  ASSERT_EQ(env.CreateTempFile(scratch.tmp().string(), "VXA", file), FsStatus::Ok);
  EXPECT_EQ(ModeOf(userFolder), "0700");
  env.Discard(file);
}

// What a process left there when it died is removed by the next one to make a temporary file:
// only files of the form CreateTempFile gives, and none whose maker still holds it open.
TEST(TempFiles, FilesOfDeadMakersAreRemovedByTheNextMaker) {
  Scratch scratch;
  const std::string tmp = scratch.tmp().string();
  const fs::path userFolder = UserTempFolder(tmp);
  // A child that makes a temporary file, tells its name and is killed: at once, or when the test
  // is done with it.
  auto maker = [&](bool stay, std::string& name) {
    int ready[2];
    if (::pipe(ready) != 0) return pid_t{-1};
    pid_t pid = ::fork();
    if (pid == 0) {
      PosixEnv env(Flushing::Off);
      NewFile file;
      if (env.CreateTempFile(tmp, "VXA", file) != FsStatus::Ok ||
          env.Write(file, "x") != FsStatus::Ok)
        ::_exit(1);
      const std::string made = fs::path(file.path).filename().string();
      [[maybe_unused]] auto n = ::write(ready[1], made.data(), made.size());
      if (stay) ::pause();
      ::raise(SIGKILL);
    }
    ::close(ready[1]);
    char buffer[64];
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    name.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    ::close(ready[0]);
    return pid;
  };
  std::string liveName, deadName;
  const pid_t live = maker(true, liveName);
  const pid_t dead = maker(false, deadName);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  ASSERT_TRUE(fs::exists(userFolder / deadName)) << deadName;
  const std::vector<std::string> others = {"VXAbackup.tmp", "VXA12345", "VXA1234567", "VXA12-456",
                                           "other"};
  for (const std::string& name : others) test::WriteFile(userFolder / name, "");

  PosixEnv env(Flushing::Off);
  NewFile file;
  ASSERT_EQ(env.CreateTempFile(tmp, "VXA", file), FsStatus::Ok);
  std::vector<std::string> expected = others;
  expected.push_back(liveName);
  expected.push_back(fs::path(file.path).filename().string());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> present;
  for (const auto& entry : fs::directory_iterator(userFolder))
    present.push_back(entry.path().filename().string());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, expected) << "the dead maker's " << deadName;
  env.Discard(file);
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
}

TEST(WholeFiles, RemoveForgetsMissingFiles) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  const fs::path target = scratch.Write("target", "content");
  EXPECT_EQ(env.RemoveFile(target.string()), FsStatus::Ok);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(env.RemoveFile(target.string()), FsStatus::Ok);  // already gone
  EXPECT_EQ(env.RemoveFile((scratch.root() / "missing" / "x").string()), FsStatus::Ok);
  EXPECT_NE(env.RemoveFile(scratch.tmp().string()), FsStatus::Ok);  // a folder is not removed
  EXPECT_TRUE(fs::is_directory(scratch.tmp()));
}

// A write that the system stops part way, here at a file size limit (in a child process, so that
// the limit stays there), is told as "too large".
TEST(WholeFiles, WriteStoppedByTheFileSizeLimitIsTooLarge) {
  Scratch scratch;
  const std::string tmp = scratch.tmp().string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    PosixEnv env(Flushing::Off);
    NewFile file;
    if (env.CreateTempFile(tmp, "VXA", file) != FsStatus::Ok) ::_exit(100);
    const struct rlimit limit = {10, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(101);
    const FsStatus status = env.Write(file, std::string(100, 'x'));
    ::_exit(status == FsStatus::TooLarge ? 0 : 1 + static_cast<int>(status));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WholeFiles, ReadRefusesFilesBeyondTheLimit) {
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  const fs::path file = scratch.Write("five.bin", "12345");
  struct Case {
    size_t limit;
    FsStatus status;
  } cases[] = {{5, FsStatus::Ok}, {4, FsStatus::TooLarge}, {0, FsStatus::TooLarge}};
  for (const Case& c : cases) {
    std::string bytes = "left over";
    FileStamp stamp;
    EXPECT_EQ(env.Read(file.string(), c.limit, bytes, stamp), c.status) << c.limit;
    EXPECT_EQ(bytes, c.status == FsStatus::Ok ? "12345" : "") << c.limit;
    if (c.status == FsStatus::Ok) {
      EXPECT_EQ(stamp.size, 5u);
    }
  }
  std::string bytes;
  FileStamp stamp;
  EXPECT_EQ(env.Read(scratch.Write("empty.bin", "").string(), 0, bytes, stamp), FsStatus::Ok);
  EXPECT_EQ(env.Read(scratch.root().string(), 100, bytes, stamp), FsStatus::IoError);  // a folder
  EXPECT_EQ(env.Read((scratch.root() / "missing").string(), 100, bytes, stamp), FsStatus::NotFound);
}

TEST(RandomBytes, FillsTheWholeBuffer) {
  PosixEnv env;
  std::vector<uint8_t> a(64, 0), b(64, 0);
  ASSERT_TRUE(env.FillRandom(a.data(), a.size()));
  ASSERT_TRUE(env.FillRandom(b.data(), b.size()));
  EXPECT_NE(a, b);
  EXPECT_TRUE(env.FillRandom(nullptr, 0));
}

}  // namespace
}  // namespace zol::platform

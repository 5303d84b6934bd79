// Speed of the INI engine: a cached key read against one stat of the file, listing section
// names, parsing, one look-up in a freshly parsed file (with plain ASCII names and with names
// beyond ASCII), and one write to a 1,000-section file with and without the flushes to disk.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "ini/ini_files.h"
#include "platform/posix_env.h"

namespace {

using namespace zol::platform;
using namespace zol::ini;

// One file per section count and alphabet, made once in a scratch folder beside the other
// benchmarks' files. Beyond ASCII, every section name and alias holds letters that UTF-8 encodes
// in two bytes and that fold to other letters, so that each header the scan compares is decoded
// and folded.
const std::string& FileWithSections(int sections, bool beyondAscii = false) {
  static std::map<std::pair<int, bool>, std::string> files;
  static const std::string folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zol-ini-bench-XXXXXX").string();
    std::string made = ::mkdtemp(pattern.data());
    std::atexit([] { std::filesystem::remove_all(folder); });
    return made;
  }();
  auto it = files.find({sections, beyondAscii});
  if (it != files.end()) return it->second;
  std::string path = folder + (beyondAscii ? "/u" : "/s") + std::to_string(sections) + ".ini";
  std::ofstream out(path, std::ios::binary);
  const char* section = beyondAscii ? "\xC3\x84rende" : "section";  // "Ärende"
  const char* alias = beyondAscii ? "\xC3\x84rende nummer " : "Store number ";
  for (int i = 0; i < sections; ++i) {
    out << "[" << section << i << "]\r\nalias=" << alias << i
        << "\r\nreadonly=NO\r\nfilter=*.dat\r\n";
  }
  out.close();
  // Older than a step of the file system's clock, so that the stamp alone decides freshness.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return files.emplace(std::pair(sections, beyondAscii), path).first->second;
}

void BM_StatOfFile(benchmark::State& state) {
  const std::string& path = FileWithSections(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    struct stat st {};
    benchmark::DoNotOptimize(::stat(path.c_str(), &st));
  }
}
BENCHMARK(BM_StatOfFile)->Arg(10)->Arg(1000)->Arg(100000);

void BM_ReadOneKey(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const std::string& path = FileWithSections(sections);
  IniFiles& files = IniFiles::Of(Env::Default());
  const std::string middle = "SECTION" + std::to_string(sections / 2);
  const std::u16string section(middle.begin(), middle.end());
  files.Load(path);  // parsed once, outside the loop
  for (auto _ : state) {
    Snapshot s = files.Load(path);
    benchmark::DoNotOptimize(s.document->Value(section, u"Alias"));
  }
  Snapshot s = files.Load(path);
  state.counters["memory/file"] = static_cast<double>(s.document->memoryUse()) /
                                  static_cast<double>(s.document->bytes().size());
}
BENCHMARK(BM_ReadOneKey)->Arg(10)->Arg(1000)->Arg(100000);

void BM_SectionNames(benchmark::State& state) {
  const std::string& path = FileWithSections(static_cast<int>(state.range(0)));
  IniFiles& files = IniFiles::Of(Env::Default());
  files.Load(path);
  for (auto _ : state) benchmark::DoNotOptimize(files.Load(path).document->SectionNames());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SectionNames)->RangeMultiplier(10)->Range(10, 100000)->Complexity(benchmark::oN);

void BM_ParseFile(benchmark::State& state) {
  const std::string& path = FileWithSections(static_cast<int>(state.range(0)));
  std::string bytes;
  FileStamp stamp;
  Env::Default().Read(path, IniFiles::kMaxFileBytes, bytes, stamp);
  for (auto _ : state) benchmark::DoNotOptimize(IniDocument(bytes).bytes().size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What a process that asks one question pays after reading the file: the header scan, one look-up
// of a key in the last section.
void BM_ParseAndReadOneKey(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const std::string& path = FileWithSections(sections);
  std::string bytes;
  FileStamp stamp;
  Env::Default().Read(path, IniFiles::kMaxFileBytes, bytes, stamp);
  const std::string last = "section" + std::to_string(sections - 1);
  const std::u16string section(last.begin(), last.end());
  for (auto _ : state) benchmark::DoNotOptimize(IniDocument(bytes).Value(section, u"filter"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndReadOneKey)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same with names beyond ASCII, asked for in other case ("ÄRENDE"): every header on the way
// is decoded and folded, and the alias is decoded.
void BM_ParseAndReadOneKeyBeyondAscii(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const std::string& path = FileWithSections(sections, true);
  std::string bytes;
  FileStamp stamp;
  Env::Default().Read(path, IniFiles::kMaxFileBytes, bytes, stamp);
  const std::string last = std::to_string(sections - 1);
  const std::u16string section = u"\u00C4RENDE" + std::u16string(last.begin(), last.end());
  if (!IniDocument(bytes).Value(section, u"alias")) state.SkipWithError("section not found");
  for (auto _ : state) benchmark::DoNotOptimize(IniDocument(bytes).Value(section, u"alias"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndReadOneKeyBeyondAscii)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// Arg 0: flushes off (the engine's own work), 1: file and folder flushed to disk.
void BM_WriteOneKeyOf1000Sections(benchmark::State& state) {
  PosixEnv env(state.range(0) ? Flushing::On : Flushing::Off);
  IniFiles files(env);
  const std::string& path = FileWithSections(1000);
  int i = 0;
  for (auto _ : state) {
    std::u16string value = (++i % 2) ? u"YES" : u"NO";
    if (files.WriteKey(path, u"section500", u"readonly", value) != WriteStatus::Ok)
      state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteOneKeyOf1000Sections)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "import_backup.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>
#include <vector>

#include "refusal.h"
#include "system.h"

namespace zolcfg {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "import-";

// "YYYYMMDD-HHMMSS" in UTC: names sort in the order they were made.
std::string Now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", std::gmtime(&now));  // one thread: no race
  return text;
}

}  // namespace

fs::path KeepImportBackup(std::string_view document) {
  const std::optional<fs::path> folder = system::UserStateFolder();
  if (!folder)
    throw Refusal("no folder to keep the configuration in before the import", 0,
                  "set XDG_STATE_HOME or HOME");
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error) throw Refusal("cannot create \"" + folder->string() + "\": " + error.message());
  // A second import within the same second gets the next number.
  fs::path file;
  for (int n = 1;; ++n) {
    file = *folder / (kPrefix + Now() + "-" + std::to_string(n) + ".json");
    if (!fs::exists(file, error)) break;
  }
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << document;
    out.flush();
    if (!out) {
      out.close();
      fs::remove(file, error);
      throw Refusal("cannot write \"" + file.string() + "\"", 0, "nothing was changed");
    }
  }
  std::vector<fs::path> kept;
  for (const fs::directory_entry& entry : fs::directory_iterator(*folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) == 0 && entry.path().extension() == ".json")
      kept.push_back(entry.path());
  }
  std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) {
    // By time, then by the number after it as a number.
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  for (std::size_t i = 0; i + kKeptImportBackups < kept.size(); ++i) fs::remove(kept[i], error);
  return file;
}

}  // namespace zolcfg

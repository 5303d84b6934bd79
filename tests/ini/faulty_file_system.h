// A file system that fails chosen services and passes everything else to the real one.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <utility>

#include "platform/posix_file_system.h"

namespace zol::test {

enum class Service { CreateBeside, Write, Flush, Rename, FlushFolder };

class FaultyFileSystem final : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(platform::Flushing flushing = platform::Flushing::Off) : real_(flushing) {}

  // Every later call of `service` fails with `status`.
  void Fail(Service service, platform::FsStatus status = platform::FsStatus::IoError) { failing_[service] = status; }

  std::atomic<int> reads{0};  // calls of Read so far
  std::atomic<size_t> lastReadLimit{0};  // the size limit the last Read was given
  // Runs once, right after the next ResolveLinks, with the target it found: lets a test change
  // the file system between the engine's look at a name and its use of it.
  std::function<void(const std::string& target)> afterNextResolve;

  using FsStatus = platform::FsStatus;
  FsStatus Stat(const std::string& p, platform::FileStamp& s) override { return real_.Stat(p, s); }
  FsStatus Read(const std::string& p, size_t m, std::string& b, platform::FileStamp& s) override {
    ++reads;
    lastReadLimit = m;
    return real_.Read(p, m, b, s);
  }
  FsStatus ResolveLinks(const std::string& p, std::string& t) override {
    FsStatus status = real_.ResolveLinks(p, t);
    if (auto hook = std::exchange(afterNextResolve, nullptr)) hook(t);
    return status;
  }
  FsStatus Lock(const std::string& p, std::chrono::milliseconds t, platform::FileLock& l) override {
    return real_.Lock(p, t, l);
  }
  void Unlock(platform::FileLock& l) override { real_.Unlock(l); }
  FsStatus CreateBeside(const std::string& t, const platform::FileStamp* k, platform::NewFile& f) override {
    return failing(Service::CreateBeside) ? failure(Service::CreateBeside) : real_.CreateBeside(t, k, f);
  }
  FsStatus Write(platform::NewFile& f, std::string_view b) override {
    // A failing write still puts half of the bytes down, as a full disk does.
    if (failing(Service::Write)) {
      real_.Write(f, b.substr(0, b.size() / 2));
      return failure(Service::Write);
    }
    return real_.Write(f, b);
  }
  FsStatus Flush(platform::NewFile& f) override {
    return failing(Service::Flush) ? failure(Service::Flush) : real_.Flush(f);
  }
  FsStatus Rename(platform::NewFile& f, const std::string& t, bool r) override {
    return failing(Service::Rename) ? failure(Service::Rename) : real_.Rename(f, t, r);
  }
  void Discard(platform::NewFile& f) override { real_.Discard(f); }
  FsStatus FlushFolder(const std::string& p) override {
    return failing(Service::FlushFolder) ? failure(Service::FlushFolder) : real_.FlushFolder(p);
  }
  void RemoveLeftovers(const std::string& t) override { real_.RemoveLeftovers(t); }

 private:
  bool failing(Service s) const { return failing_.count(s) != 0; }
  FsStatus failure(Service s) const { return failing_.at(s); }
  platform::PosixFileSystem real_;
  std::map<Service, FsStatus> failing_;
};

}  // namespace zol::test

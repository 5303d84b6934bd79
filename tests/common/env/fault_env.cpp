/*
 * Wraps a real environment and makes planned calls fail. Each file service that can fail asks Next
 * first, which counts the call, records it in the history and picks a planned fault; StatusOf then
 * turns the fault into the answer, or the call goes on to the real environment. Plans hold
 * absolute call numbers, so resetting the visible counts does not move them. One mutex guards this
 * bookkeeping but is released before the real environment is called.
 */
#include "fault_env.h"

#include <ostream>
#include <stdexcept>
#include <utility>

namespace zol::test {

using platform::FileLock;
using platform::FileStamp;
using platform::FsStatus;
using platform::NewFile;

const char* NameOf(Call call) {
  switch (call) {
    case Call::Stat:
      return "Stat";
    case Call::Read:
      return "Read";
    case Call::ResolveLinks:
      return "ResolveLinks";
    case Call::Lock:
      return "Lock";
    case Call::CreateBeside:
      return "CreateBeside";
    case Call::Write:
      return "Write";
    case Call::Flush:
      return "Flush";
    case Call::Rename:
      return "Rename";
    case Call::FlushFolder:
      return "FlushFolder";
    case Call::CreateTempFile:
      return "CreateTempFile";
    case Call::ReadBack:
      return "ReadBack";
    case Call::RemoveFile:
      return "RemoveFile";
    case Call::AnyIo:
      return "AnyIo";
  }
  return "?";
}

const char* NameOf(Fault fault) {
  switch (fault) {
    case Fault::IoError:
      return "EIO";
    case Fault::NoSpace:
      return "ENOSPC";
    case Fault::AccessDenied:
      return "EACCES";
    case Fault::TooLarge:
      return "EFBIG";
    case Fault::ShortRead:
      return "short read";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, Call call) { return out << NameOf(call); }

std::ostream& operator<<(std::ostream& out, Fault fault) { return out << NameOf(fault); }

void FaultEnv::FailAt(Call kind, uint64_t nth, Fault fault) {
  if (nth == 0) throw std::invalid_argument("FaultEnv::FailAt: calls are counted from 1");
  // AnyIo is refused here too, since it could bring a short read to a service that has no such
  // outcome.
  if (fault == Fault::ShortRead && kind != Call::Read)
    throw std::invalid_argument("FaultEnv::FailAt: a short read is a fault of Read alone");
  std::lock_guard<std::mutex> guard(mutex_);
  // The relative number becomes an absolute one: after 5 calls of the kind, nth 2 is stored as 7.
  // For AnyIo the starting point is the combined count.
  plans_.push_back({kind, made_[static_cast<size_t>(kind)] + nth, false, fault});
}

void FaultEnv::FailEvery(Call kind, Fault fault) {
  if (fault == Fault::ShortRead && kind != Call::Read)
    throw std::invalid_argument("FaultEnv::FailEvery: a short read is a fault of Read alone");
  std::lock_guard<std::mutex> guard(mutex_);
  // Starts at the next call, so calls already made are unaffected; Next keeps such a plan in the
  // list until Heal clears it.
  plans_.push_back({kind, made_[static_cast<size_t>(kind)] + 1, true, fault});
}

void FaultEnv::Heal() {
  std::lock_guard<std::mutex> guard(mutex_);
  plans_.clear();
}

uint64_t FaultEnv::Calls(Call kind) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const size_t k = static_cast<size_t>(kind);
  // With 7 calls made in all and 5 at the last reset, this answers 2.
  return made_[k] - base_[k];
}

std::vector<Call> FaultEnv::History() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return history_;
}

void FaultEnv::ResetCounts() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Only the baseline moves. Zeroing made_ instead would delay the planned faults, whose numbers
  // are measured against it.
  base_ = made_;
  history_.clear();
}

size_t FaultEnv::LastReadLimit() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return lastReadLimit_;
}

void FaultEnv::AfterNextResolve(std::function<void(const std::string& target)> hook) {
  std::lock_guard<std::mutex> guard(mutex_);
  afterNextResolve_ = std::move(hook);
}

// Counting, matching and spending happen under one lock, so two threads cannot take the same
// single fault or share a call number.
std::optional<Fault> FaultEnv::Next(Call kind) {
  std::lock_guard<std::mutex> guard(mutex_);
  const uint64_t ofKind = ++made_[static_cast<size_t>(kind)];
  // Callers pass a concrete kind, so the combined count rises here once per call, and AnyIo itself
  // does not enter the history.
  const uint64_t ofAny = ++made_[static_cast<size_t>(Call::AnyIo)];
  history_.push_back(kind);
  // The whole list is walked even after a match, so that other single faults due at this call are
  // spent too. With NoSpace planned for the next Read and then IoError for the next AnyIo, a Read
  // meets NoSpace and both plans go.
  std::optional<Fault> met;
  for (auto plan = plans_.begin(); plan != plans_.end();) {
    if (plan->kind != kind && plan->kind != Call::AnyIo) {
      ++plan;
      continue;
    }
    // Each plan is compared with the counter it was planned against: the fourth call overall may
    // be only the first Read.
    const uint64_t count = plan->kind == Call::AnyIo ? ofAny : ofKind;
    const bool meets = plan->every ? count >= plan->at : count == plan->at;
    if (meets && !met) met = plan->fault;
    // A single fault is spent once its call has come, whether it was taken or another was.
    if (!plan->every && count >= plan->at) {
      // erase answers the following element, so the loop must not advance again here.
      plan = plans_.erase(plan);
    } else {
      ++plan;
    }
  }
  return met;
}

FsStatus FaultEnv::StatusOf(Call kind, Fault fault) {
  switch (fault) {
    case Fault::NoSpace:
      return FsStatus::NoSpace;
    case Fault::AccessDenied:
      // Lock is the one service that reports a denied access differently, which is why the kind is
      // passed in.
      return kind == Call::Lock ? FsStatus::ReadOnly : FsStatus::AccessDenied;
    case Fault::TooLarge:
      return FsStatus::TooLarge;
    case Fault::IoError:
    case Fault::ShortRead:
      break;
  }
  return FsStatus::IoError;
}

FsStatus FaultEnv::Stat(const std::string& path, FileStamp& stamp) {
  if (std::optional<Fault> fault = Next(Call::Stat)) return StatusOf(Call::Stat, *fault);
  return real_.Stat(path, stamp);
}

FsStatus FaultEnv::Read(const std::string& path, size_t maxBytes, std::string& bytes,
                        FileStamp& stamp) {
  {
    // Noted before the fault is looked up, so a failing read records its limit as well. The block
    // ends before Next, which locks the same non-recursive mutex and would otherwise deadlock.
    std::lock_guard<std::mutex> guard(mutex_);
    lastReadLimit_ = maxBytes;
  }
  const std::optional<Fault> fault = Next(Call::Read);
  // A short read still needs the real call, since its bytes are cut afterwards.
  if (fault && *fault != Fault::ShortRead) {
    bytes.clear();
    return StatusOf(Call::Read, *fault);
  }
  const FsStatus status = real_.Read(path, maxBytes, bytes, stamp);
  // 5 bytes become 2 and 1 becomes 0; the stamp keeps what the real read reported. A real failure
  // passes through unchanged, though the planned fault is spent.
  if (fault && status == FsStatus::Ok) bytes.resize(bytes.size() / 2);
  return status;
}

FsStatus FaultEnv::ResolveLinks(const std::string& path, std::string& target,
                                platform::FileStamp* found) {
  const std::optional<Fault> fault = Next(Call::ResolveLinks);
  const FsStatus status =
      fault ? StatusOf(Call::ResolveLinks, *fault) : real_.ResolveLinks(path, target, found);
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Taken out under the lock, so one call gets the hook even when several threads resolve at
    // once.
    hook = std::exchange(afterNextResolve_, nullptr);
  }
  // Runs without the lock, so the hook may use this environment, plan faults or set another hook.
  // After a planned fault, target is still what the caller passed in.
  if (hook) hook(target);
  return status;
}

FsStatus FaultEnv::Lock(const std::string& path, std::chrono::milliseconds timeout,
                        FileLock& lock) {
  if (std::optional<Fault> fault = Next(Call::Lock)) return StatusOf(Call::Lock, *fault);
  // A real lock may wait up to its timeout; as the mutex is free by now, other threads can go on
  // making calls.
  return real_.Lock(path, timeout, lock);
}

FsStatus FaultEnv::CreateBeside(const std::string& target, const FileStamp* keep, NewFile& file) {
  if (std::optional<Fault> fault = Next(Call::CreateBeside))
    return StatusOf(Call::CreateBeside, *fault);
  return real_.CreateBeside(target, keep, file);
}

FsStatus FaultEnv::Write(NewFile& file, std::string_view bytes) {
  if (std::optional<Fault> fault = Next(Call::Write)) {
    // Goes straight to the real environment, so the partial write is not counted as a second call.
    // For 7 bytes it passes on 3, and its own status is dropped in favour of the planned fault.
    real_.Write(file, bytes.substr(0, bytes.size() / 2));
    return StatusOf(Call::Write, *fault);
  }
  return real_.Write(file, bytes);
}

FsStatus FaultEnv::Flush(NewFile& file) {
  if (std::optional<Fault> fault = Next(Call::Flush)) return StatusOf(Call::Flush, *fault);
  return real_.Flush(file);
}

FsStatus FaultEnv::Rename(NewFile& file, const std::string& target, bool mayReplace) {
  if (std::optional<Fault> fault = Next(Call::Rename)) return StatusOf(Call::Rename, *fault);
  return real_.Rename(file, target, mayReplace);
}

FsStatus FaultEnv::FlushFolder(const std::string& path) {
  if (std::optional<Fault> fault = Next(Call::FlushFolder))
    return StatusOf(Call::FlushFolder, *fault);
  return real_.FlushFolder(path);
}

FsStatus FaultEnv::CreateTempFile(const std::string& folder, const std::string& prefix,
                                  NewFile& file) {
  if (std::optional<Fault> fault = Next(Call::CreateTempFile))
    return StatusOf(Call::CreateTempFile, *fault);
  return real_.CreateTempFile(folder, prefix, file);
}

FsStatus FaultEnv::ReadBack(NewFile& file, size_t maxBytes, std::string& bytes) {
  if (std::optional<Fault> fault = Next(Call::ReadBack)) {
    // Clears what the caller's string held before, so old content cannot pass for bytes read back.
    bytes.clear();
    return StatusOf(Call::ReadBack, *fault);
  }
  return real_.ReadBack(file, maxBytes, bytes);
}

FsStatus FaultEnv::RemoveFile(const std::string& path) {
  if (std::optional<Fault> fault = Next(Call::RemoveFile))
    return StatusOf(Call::RemoveFile, *fault);
  return real_.RemoveFile(path);
}

}  // namespace zol::test

// Whole host operations of the driver object with one file service failing at a time. Each
// operation runs once through a FaultEnv to count the calls it makes and to see the files it
// leaves; then again from the same starting files with the first, the second, ... call failing
// (EIO, ENOSPC and EACCES on every call, a short read on every read). Each faulted run must
// report a failure, or succeed with every file exactly as the clean run left it (a failing call
// that cannot harm: a read that is made again, a look for a file that is then created only if
// absent, the stat that refreshes the cache after a write, a folder flush after which the new
// content is in place and is read back); leave each
// configuration file byte for byte as it was or as the operation finishes it, and no other file;
// and leave files that a fresh driver object lists and reads without trouble.
#include <gtest/gtest.h>
#include <zol/status.h>
#include <zolhost/app_model.h>
#include <zolhost/strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver_host.h"
#include "fault_env.h"
#include "host_allocation.h"
#include "scratch_folder.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
using faults::DriverHost;
using faults::Handle;
using faults::InitialValue;
using zol::test::Call;
using zol::test::Fault;
using zol::test::FaultEnv;
using zolhost::kFileFilter;
using zolhost::kStoreDefinition;
using zolhost::kStoreType;

using Files = std::map<std::string, std::string>;

// Every file of a folder by name, with its bytes, except the empty lock files that Windows writers
// keep beside a file they locked once (they are never removed and hold nothing).
Files FilesIn(const fs::path& folder) {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".zolini-", 0) == 0 && entry.path().extension() == ".lock" &&
        fs::file_size(entry.path()) == 0)
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

void Lay(const fs::path& folder, const Files& files) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, bytes] : files) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
  }
}

std::optional<std::string> FileOf(const Files& files, const std::string& name) {
  const auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

std::string Shown(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "no file";
}

// A whole host operation: the host steps that make its starting files in an empty folder, the
// look-up of the instance it works on, and the operation itself. The first two run without
// faults.
struct Operation {
  const char* name;
  std::function<void(DriverHost&)> prepare;
  std::function<Handle*(DriverHost&)> subject;
  std::function<int32_t(DriverHost&, Handle*)> run;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

// The store types are listed, which writes the default configuration files.
void Listed(DriverHost& host) {
  std::vector<Handle*> types;
  ASSERT_EQ(host.List(kStoreType, types), DataCache::Ok);
  ASSERT_FALSE(types.empty());
}

// ... and the store definition "Lab" of store type CSV is there.
void WithStoreDefinition(DriverHost& host) {
  Handle* csv = host.Find(kStoreType, u"name", u"CSV");
  ASSERT_NE(csv, nullptr);
  Handle* lab = nullptr;
  ASSERT_EQ(
      host.Create(
          kStoreDefinition,
          {{u"name", u"Lab"}, {u"parameter", u"<folder>/data</folder>"}, {u"storetype", {}, csv}},
          lab),
      DataCache::Ok);
}

Handle* Csv(DriverHost& host) { return host.Find(kStoreType, u"name", u"CSV"); }

Handle* CsvDefaultFilter(DriverHost& host) {
  std::vector<Handle*> filters;
  if (host.List(kFileFilter, filters) != DataCache::Ok) return nullptr;
  for (Handle* filter : filters) {
    std::u16string extension, type;
    Handle* storeType = nullptr;
    if (host.Text(filter, u"extension", extension) != DataCache::Ok || extension != u"csv")
      continue;
    if (host.Related(filter, u"storetype", storeType) != DataCache::Ok || storeType == nullptr)
      continue;
    if (host.Text(storeType, u"name", type) == DataCache::Ok && type == u"CSV") return filter;
  }
  return nullptr;
}

const Operation kOperations[] = {
    {"FirstListing", [](DriverHost&) {}, nullptr,
     [](DriverHost& host, Handle*) {
       std::vector<Handle*> types;
       return host.List(kStoreType, types);
     }},
    {"CreateStoreDefinition", Listed, Csv,
     [](DriverHost& host, Handle* csv) {
       Handle* created = nullptr;
       return host.Create(kStoreDefinition,
                          {{u"name", u"Bench"},
                           {u"parameter", u"<folder>/bench</folder>"},
                           {u"storetype", {}, csv}},
                          created);
     }},
    {"WriteAlias", Listed, Csv,
     [](DriverHost& host, Handle* csv) {
       return host.SetText(csv, u"alias", u"Delimited tables");
     }},
    {"WriteCaching", Listed, Csv,
     [](DriverHost& host, Handle* csv) { return host.SetText(csv, u"caching", u"0"); }},
    {"RenameStoreType", WithStoreDefinition, Csv,
     [](DriverHost& host, Handle* csv) { return host.SetText(csv, u"name", u"Tables"); }},
    {"DeleteStoreType", WithStoreDefinition, Csv,
     [](DriverHost& host, Handle* csv) { return host.Delete(csv); }},
    {"CreateFileFilter", Listed, Csv,
     [](DriverHost& host, Handle* csv) {
       Handle* created = nullptr;
       return host.Create(kFileFilter,
                          {{u"extension", u"tsv"},
                           {u"description", u"Tab separated values"},
                           {u"storetype", {}, csv}},
                          created);
     }},
    {"DeleteDefaultFileFilter", Listed, CsvDefaultFilter,
     [](DriverHost& host, Handle* filter) { return host.Delete(filter); }},
};

// What one run of an operation answered and left.
struct Outcome {
  int32_t status = DataCache::Ok;
  std::vector<Call> calls;  // the file services the operation called, in order
  Files files;
  std::u16string failure;  // the driver's LastFailureGet answer when the operation failed
};

// One planned fault: the nth call of a kind fails.
struct Plan {
  Call kind;
  uint64_t nth;
  Fault fault;
};

class DriverFaultsTest : public HostAllocation, public testing::WithParamInterface<Operation> {
 protected:
  void SetUp() override {
    HostAllocation::SetUp();
    env_.SetLibraryFolder(ZOL_MODULE_FOLDER);
  }

  // The starting files of the operation, made by its preparing steps in an empty folder.
  Files StartingFiles() {
    Lay(folder_, {});
    {
      DriverHost host(env_);
      EXPECT_EQ(host.Start(folder_.string()), DataCache::Ok);
      GetParam().prepare(host);
    }
    return FilesIn(folder_);
  }

  // Runs the operation on the starting files, with `plan` made just before the operation begins.
  Outcome Run(const Files& start, const std::optional<Plan>& plan) {
    const Operation& operation = GetParam();
    Lay(folder_, start);
    Outcome outcome;
    FaultEnv faults(env_);
    {
      DriverHost host(faults);
      EXPECT_EQ(host.Start(folder_.string()), DataCache::Ok);
      Handle* subject = operation.subject ? operation.subject(host) : nullptr;
      EXPECT_TRUE(!operation.subject || subject != nullptr) << "the instance to work on";
      faults.ResetCounts();
      if (plan) faults.FailAt(plan->kind, plan->nth, plan->fault);
      outcome.status = operation.run(host, subject);
      outcome.calls = faults.History();
      if (outcome.status != DataCache::Ok) outcome.failure = host.LastFailure();
      faults.Heal();  // a fault the operation did not meet is not met while the session ends
    }
    outcome.files = FilesIn(folder_);
    return outcome;
  }

  // Every file is as it was or as the clean run left it; no other file is there.
  static void ExpectEachFileBeforeOrAfter(const Files& before, const Files& after,
                                          const Files& now) {
    std::vector<std::string> names;
    for (const Files* files : {&before, &after, &now}) {
      for (const auto& entry : *files) names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
      const auto was = FileOf(before, name), finished = FileOf(after, name), is = FileOf(now, name);
      EXPECT_TRUE(is == was || is == finished)
          << name << " is neither as before nor as after: " << Shown(is) << ", before "
          << Shown(was) << ", after " << Shown(finished);
    }
  }

  // A fresh driver object on the files lists every entity and reads each instance.
  void ExpectUsable() {
    DriverHost host(env_);
    ASSERT_EQ(host.Start(folder_.string()), DataCache::Ok);
    std::vector<Handle*> types, stores, filters;
    ASSERT_EQ(host.List(kStoreType, types), DataCache::Ok);
    EXPECT_FALSE(types.empty());
    for (Handle* type : types) {
      std::u16string name;
      EXPECT_EQ(host.Text(type, u"name", name), DataCache::Ok);
      EXPECT_FALSE(name.empty());
    }
    ASSERT_EQ(host.List(kStoreDefinition, stores), DataCache::Ok);
    for (Handle* store : stores) {
      std::u16string name;
      Handle* type = nullptr;
      EXPECT_EQ(host.Text(store, u"name", name), DataCache::Ok);
      EXPECT_EQ(host.Related(store, u"storetype", type), DataCache::Ok)
          << "store type of the store definition";
    }
    ASSERT_EQ(host.List(kFileFilter, filters), DataCache::Ok);
    for (Handle* filter : filters) {
      std::u16string extension;
      EXPECT_EQ(host.Text(filter, u"extension", extension), DataCache::Ok);
    }
  }

  zol::test::TestEnv env_;
  const zol::test::ScratchFolder scratch_{"faults"};
  const fs::path& folder_ = scratch_.path();
};

TEST_P(DriverFaultsTest, EveryFailingCallIsReportedAndLeavesWholeFiles) {
  const Files start = StartingFiles();
  const Outcome clean = Run(start, std::nullopt);
  ASSERT_EQ(clean.status, DataCache::Ok);
  ASSERT_FALSE(clean.calls.empty());
  ASSERT_NE(clean.files, start) << "the operation changes no file";
  ExpectUsable();
  if (HasFatalFailure()) return;

  std::vector<Plan> plans;
  for (Fault fault : {Fault::IoError, Fault::NoSpace, Fault::AccessDenied}) {
    for (uint64_t nth = 1; nth <= clean.calls.size(); ++nth)
      plans.push_back({Call::AnyIo, nth, fault});
  }
  const auto reads =
      static_cast<uint64_t>(std::count(clean.calls.begin(), clean.calls.end(), Call::Read));
  for (uint64_t nth = 1; nth <= reads; ++nth) plans.push_back({Call::Read, nth, Fault::ShortRead});

  // The failing calls after which the operation rightly succeeded (fault and call kind, and the
  // positions of those calls), for the summary.
  std::map<std::string, std::string> harmless;
  for (const Plan& plan : plans) {
    // The call that failed: the nth of its kind in this run's own order, which may differ from
    // the clean run's where the engine reads a file again because it looks freshly changed.
    const Outcome faulted = Run(start, plan);
    std::optional<Call> failed;
    uint64_t seen = 0;
    for (Call call : faulted.calls) {
      if ((plan.kind == Call::AnyIo || call == plan.kind) && ++seen == plan.nth) {
        failed = call;
        break;
      }
    }
    std::ostringstream trace;
    trace << zol::test::NameOf(plan.fault) << " at " << zol::test::NameOf(plan.kind) << " call "
          << plan.nth << " (" << (failed ? zol::test::NameOf(*failed) : "not reached") << ")";
    SCOPED_TRACE(trace.str());
    if (!failed || faulted.status == DataCache::Ok) {
      EXPECT_EQ(faulted.status, DataCache::Ok);
      EXPECT_TRUE(faulted.files == clean.files)
          << "reported success, but the files are not as after";
      if (failed) {
        std::string& positions =
            harmless[std::string(zol::test::NameOf(*failed)) + "/" + zol::test::NameOf(plan.fault)];
        positions += (positions.empty() ? "" : ",") + std::to_string(plan.nth);
      }
    } else {
      ExpectEachFileBeforeOrAfter(start, clean.files, faulted.files);
      // A write that found the disk full is named as such, with the file it was writing.
      if (*failed == Call::Write && plan.fault == Fault::NoSpace) {
        const std::u16string named =
            u"<failure>the disk is full</failure><file>" + folder_.u16string();
        EXPECT_NE(faulted.failure.find(named), std::u16string::npos)
            << zolhost::ToUtf8(faulted.failure);
      }
    }
    ExpectUsable();
    if (HasFailure()) return;  // one faulty run tells enough; the next ones would repeat it
  }
  std::cout << GetParam().name << ": " << clean.calls.size() << " calls, " << plans.size()
            << " faulted runs; succeeded despite the fault:";
  for (const auto& [what, positions] : harmless)
    std::cout << " " << what << " (" << positions << ")";
  std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Operations, DriverFaultsTest, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<Operation>& info) {
                           return info.param.name;
                         });

}  // namespace

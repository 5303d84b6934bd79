// Initialises the XML platform once for the test program (the driver does it in production) with
// a counting memory manager, a file manager that notes every file it opens, and a net accessor
// that notes every network location and never goes to the network.
#include "xml_test_environment.h"

#include <cstdlib>
#include <memory>
#include <new>

#include <gtest/gtest.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLFileMgr.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLString.hpp>

namespace EasyPluginTest {
namespace {

// The recording classes below write to this one object and Watch() hands it out. It has no
// locking, so parsing must stay on one thread at a time. It is declared ahead of memoryManager and
// so is destroyed after it.
XmlPlatformWatch watch;

std::string Narrow(const XMLCh* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text)
    out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

class CountingMemoryManager : public xercesc::MemoryManager {
 public:
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
  void* allocate(XMLSize_t size) override {
    // The size is stored in a header in front of the block, because deallocate gets only a
    // pointer. A whole max_align_t is used so that the returned address stays aligned: if that
    // type takes 32 bytes, a request of 100 allocates 132, returns the address 32 bytes in and
    // counts 100.
    auto* block = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    watch.bytesInUse += size;
    if (watch.bytesInUse > watch.peakBytes) watch.peakBytes = watch.bytesInUse;
    return block + 1;
  }
  void deallocate(void* p) override {
    // Stepping back one header from null would give an invalid address, so null is ignored, as
    // free does.
    if (p == nullptr) return;
    auto* block = static_cast<std::max_align_t*>(p) - 1;
    watch.bytesInUse -= *reinterpret_cast<size_t*>(block);
    std::free(block);
  }
};

CountingMemoryManager memoryManager;

class RecordingFileMgr : public xercesc::XMLFileMgr {
 public:
  explicit RecordingFileMgr(xercesc::XMLFileMgr* inner) : inner_(inner) {}
  xercesc::FileHandle fileOpen(const XMLCh* path, bool toWrite,
                               xercesc::MemoryManager* const m) override {
    watch.openedFiles.push_back(Narrow(path));
    return inner_->fileOpen(path, toWrite, m);
  }
  xercesc::FileHandle fileOpen(const char* path, bool toWrite,
                               xercesc::MemoryManager* const m) override {
    watch.openedFiles.emplace_back(path);
    return inner_->fileOpen(path, toWrite, m);
  }
  xercesc::FileHandle openStdIn(xercesc::MemoryManager* const m) override {
    watch.openedFiles.emplace_back("<stdin>");
    return inner_->openStdIn(m);
  }
  void fileClose(xercesc::FileHandle f, xercesc::MemoryManager* const m) override {
    inner_->fileClose(f, m);
  }
  void fileReset(xercesc::FileHandle f, xercesc::MemoryManager* const m) override {
    inner_->fileReset(f, m);
  }
  XMLFilePos curPos(xercesc::FileHandle f, xercesc::MemoryManager* const m) override {
    return inner_->curPos(f, m);
  }
  XMLFilePos fileSize(xercesc::FileHandle f, xercesc::MemoryManager* const m) override {
    return inner_->fileSize(f, m);
  }
  XMLSize_t fileRead(xercesc::FileHandle f, XMLSize_t count, XMLByte* buffer,
                     xercesc::MemoryManager* const m) override {
    return inner_->fileRead(f, count, buffer, m);
  }
  void fileWrite(xercesc::FileHandle f, XMLSize_t count, const XMLByte* buffer,
                 xercesc::MemoryManager* const m) override {
    inner_->fileWrite(f, count, buffer, m);
  }
  XMLCh* getFullPath(const XMLCh* const path, xercesc::MemoryManager* const m) override {
    return inner_->getFullPath(path, m);
  }
  XMLCh* getCurrentDirectory(xercesc::MemoryManager* const m) override {
    return inner_->getCurrentDirectory(m);
  }
  bool isRelative(const XMLCh* const path, xercesc::MemoryManager* const m) override {
    return inner_->isRelative(path, m);
  }

 private:
  // Owned here: Terminate() deletes the installed file manager, and the wrapped one goes with it.
  std::unique_ptr<xercesc::XMLFileMgr> inner_;
};

// Serves every location as empty content, without going to the network.
class EmptyNetAccessor : public xercesc::XMLNetAccessor {
 public:
  const XMLCh* getId() const override { return u"empty"; }
  xercesc::BinInputStream* makeNew(const xercesc::XMLURL& url,
                                   const xercesc::XMLNetHTTPInfo*) override {
    watch.networkRequests.push_back(Narrow(url.getURLText()));
    return new xercesc::BinMemInputStream(reinterpret_cast<const XMLByte*>(""), 0);
  }
};

class XmlPlatformEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                          &memoryManager);
    xercesc::XMLPlatformUtils::fgFileMgr =
        new RecordingFileMgr(xercesc::XMLPlatformUtils::fgFileMgr);
    delete xercesc::XMLPlatformUtils::fgNetAccessor;
    xercesc::XMLPlatformUtils::fgNetAccessor = new EmptyNetAccessor;
    watch.Reset();
  }
  void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

// Registration runs during static initialisation, before main starts the tests. GoogleTest owns
// the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new XmlPlatformEnvironment);

}  // namespace

void XmlPlatformWatch::Reset() {
  openedFiles.clear();
  networkRequests.clear();
  // bytesInUse itself is kept, since older blocks are still to be freed and would push a zeroed
  // counter below zero. With 500 bytes held now and a later high of 800, PeakSinceReset() gives
  // 300.
  peakBytes = bytesInUse;
  bytesAtReset = bytesInUse;
}

XmlPlatformWatch& Watch() { return watch; }

}  // namespace EasyPluginTest

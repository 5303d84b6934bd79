// Test pieces for the configuration model: the substitute host's allocator installed around each
// test, a small entity of text instances, and helpers for thrown status codes and handles.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <zol/status.h>
#include <zolhost/allocator.h>
#include <zolhost/app_model.h>

#include "host_allocation.h"
#include "model/entity_elem.h"
#include "model/host_texts.h"
#include "model/inst_elem.h"
#include "model/model_root.h"
#include "support/compare.h"
#include "test_env.h"
#include "values/host_allocator.h"

// The environment of model roots whose tests touch no file: a test environment with nothing set.
inline zol::platform::Env& QuietEnv() {
  static zol::test::TestEnv env;
  return env;
}

// An instance with one text attribute, "value"; counts the OnDelete calls it gets.
class TextInstance : public DataCache::InstElem {
 public:
  TextInstance(DataCache::EntityElem* entity, zol::AppElement* element, std::u16string text,
               int* deletions)
      : InstElem(entity, element), text_(std::move(text)), deletions_(deletions) {}

  void GetValues(DataCache::AttrValuesDa& request) override {
    Check(request.GetAttributeName());
    request.GetSequence().AssignString(text_);
  }
  int32_t CountValues(zol::AppAttribute* attribute) override {
    Check(DataCache::AttributeName(attribute));
    return 1;
  }
  void SetValues(DataCache::AttrValuesDa& request) override {
    Check(request.GetAttributeName());
    text_ = std::u16string(request.GetSequence().GetFirstString().view());
  }
  void OnDelete() override { ++*deletions_; }
  void SetChannelLength(zol::AppAttribute*, uint32_t*) override { throw DataCache::ErrNotAllowed; }
  void DeleteInChannel(zol::AppAttribute*, uint32_t*, uint32_t*) override {
    throw DataCache::ErrNotAllowed;
  }
  void InsertInChannel(zol::AppAttribute*, uint32_t*, uint32_t) override {
    throw DataCache::ErrNotAllowed;
  }

  const std::u16string& text() const noexcept { return text_; }

 private:
  static void Check(const orv::plinth::StringBase& name) {
    if (!orv::plinth::EqualsNoCase(name.view(), u"value")) throw DataCache::ErrUnknownAttribute;
  }
  std::u16string text_;
  int* deletions_;
};

// An entity whose Populate adds text instances "k1" .. "k<size>" (texts "t1" ...), appending its
// name to a shared log each time it populates; it may be told to fail populating instead.
class ListEntity final : public DataCache::EntityElem {
 public:
  ListEntity(ModelRoot* root, zol::AppElement* element, int size = 0)
      : EntityElem(root, element), element_(element), size_(size) {}

  void Populate() override {
    ++populations;
    if (log != nullptr) log->push_back(name);
    if (failPopulate) throw DataCache::ErrNotAllowed;
    for (int i = 1; i <= size_; ++i) {
      const std::u16string suffix = Digits(i);
      Add(u"k" + suffix, element_, u"t" + suffix);
    }
  }

  // Adds one instance under `key` with its own element (may be null) and answers it.
  TextInstance& Add(std::u16string_view key, zol::AppElement* element, std::u16string text = u"") {
    auto instance = std::make_unique<TextInstance>(this, element, std::move(text), &deletions);
    TextInstance& added = *instance;
    AddInstance(orv::plinth::StringBase(key), std::move(instance));
    return added;
  }

  // Takes the instance under `key` out of the map as an entity's own refresh does, without
  // DeleteInstance.
  void Drop(std::u16string_view key) {
    Instances().EraseIf([&](const auto& entry) { return entry.first.view() == key; });
  }
  // Puts a new instance into the entry of `key` in place of the one there; answers it.
  TextInstance& Replace(std::u16string_view key, zol::AppElement* element) {
    auto& held = Instances().at(orv::plinth::StringBase(key));
    held = std::make_unique<TextInstance>(this, element, u"", &deletions);
    return static_cast<TextInstance&>(*held);
  }

  int populations = 0;
  int deletions = 0;
  bool failPopulate = false;
  std::u16string name;
  std::vector<std::u16string>* log = nullptr;

 private:
  static std::u16string Digits(int value) {
    std::u16string digits;
    for (char c : std::to_string(value)) digits.push_back(static_cast<char16_t>(c));
    return digits;
  }
  zol::AppElement* element_;
  int size_;
};

// An instance whose storage is recycled, as any allocator may do: the block of the last one
// destroyed is the block of the next one made.
class RecycledInstance final : public TextInstance {
 public:
  using TextInstance::TextInstance;

  static void* operator new(std::size_t size) {
    void* block = spare != nullptr ? spare : ::operator new(size);
    spare = nullptr;
    return block;
  }
  static void operator delete(void* block) {
    if (spare == nullptr) {
      spare = block;
    } else {
      ::operator delete(block);
    }
  }
  static void FreeSpare() {
    ::operator delete(spare);
    spare = nullptr;
  }

 private:
  static inline void* spare = nullptr;
};

// The substitute host's allocator installed around each test (with its leak check), plus test
// entities.
class ModelTest : public HostAllocation {
 protected:
  // Registers a ListEntity of `size` instances under `name`, bound to a new host element of that
  // name, and answers it.
  ListEntity& AddListEntity(ModelRoot& root, std::u16string_view name, int size) {
    elements_.push_back(std::make_unique<zolhost::Element>(name));
    auto entity = std::make_unique<ListEntity>(&root, elements_.back().get(), size);
    ListEntity& added = *entity;
    added.name = std::u16string(name);
    root.RegisterEntity(orv::plinth::StringBase(name), std::move(entity));
    return added;
  }

  // Host elements made by AddListEntity; declared before the roots tests make, so they outlive
  // them.
  std::vector<std::unique_ptr<zolhost::Element>> elements_;
};

// Releases every handle of the list once.
inline void ReleaseAll(const std::vector<DataCache::IPluginInstanceDa*>& handles) {
  for (auto* handle : handles) handle->Release();
}

// A host session with the driver for the exports fuzz target and the soak: one driver object on a
// configuration folder, initialised and bound to the substitute host's application model, and the
// calls a host makes, each answering the status the export reported.
#pragma once

#include <zol/zol.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/requests.h>
#include <zolhost/session.h>
#include <zolhost/strings.h>

#include "initial_values.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoltest {

using Handle = DataCache::IPluginInstanceDa;

// `<tag>text</tag>`, one initialisation parameter.
inline std::u16string Tagged(std::u16string_view tag, std::u16string_view text) {
  return u"<" + std::u16string(tag) + u">" + std::u16string(text) + u"</" + std::u16string(tag) +
         u">";
}

// The calls a host makes on a zolhost::Session on a library whose driver the caller initialised
// (several sessions share one library), each answering the status the export reported.
class DriverSession {
 public:
  // Creates a driver object (or takes over `adopted`, one made by the caller on an environment of
  // its own), hands it `parameters`, initialises it and binds the model; `status()` tells the
  // first step that failed (the session is then unusable, `ready()` false).
  DriverSession(const zolhost::Exports& exports, std::u16string_view parameters,
                zol::Driver* adopted = nullptr)
      : x_(exports) {
    try {
      session_.emplace(exports,
                       zolhost::SessionOptions{.initializeDriver = false, .driver = adopted});
      session_->Start(parameters);
    } catch (const zolhost::StatusError& failed) {
      status_ = failed.status();
    }
  }
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;

  bool ready() const { return driver() != nullptr && status_ == DataCache::Ok; }
  int32_t status() const { return status_; }
  // The bound model; only while there is a driver object (driver() not null), as the calls below.
  zolhost::Model& model() { return session_->model(); }
  zol::Driver* driver() const { return session_ ? session_->driver() : nullptr; }

  // Every instance of `entity` from the 0-based `start`, at most `max`; the caller releases them.
  int32_t List(std::u16string_view entity, int32_t start, int32_t max, std::vector<Handle*>& out) {
    zolhost::Request list;
    int32_t position = -1;
    const int32_t status = Call([&](int32_t* st) {
      x_.GetInstance(driver(), model().element(entity), nullptr, start, max, &position,
                     &list.get()->values, st);
    });
    out = list.handles();
    list.Clear();
    return status;
  }
  int32_t Count(std::u16string_view entity, int32_t& count) {
    return Call([&](int32_t* st) {
      x_.CountInstances(driver(), model().element(entity), nullptr, &count, st);
    });
  }
  // The values of `attribute` from the 1-based `start`: texts, or handles the caller releases.
  int32_t Get(Handle* handle, std::u16string_view attribute, int32_t start, int32_t count,
              std::vector<std::u16string>* texts, std::vector<Handle*>* handles) {
    zolhost::Attribute named(attribute);
    zolhost::Request request(&named, start, count);
    const int32_t status =
        Call([&](int32_t* st) { x_.GetValues(driver(), handle, request.get(), st); });
    if (texts != nullptr) *texts = request.strings();
    std::vector<Handle*> got = request.handles();
    request.Clear();
    if (handles != nullptr) {
      *handles = std::move(got);
    } else {
      for (Handle* h : got) h->Release();
    }
    return status;
  }
  int32_t GetText(Handle* handle, std::u16string_view attribute, std::u16string& text) {
    std::vector<std::u16string> texts;
    const int32_t status = Get(handle, attribute, 1, 1, &texts, nullptr);
    text = texts.empty() ? std::u16string() : texts.front();
    return status;
  }
  int32_t SetText(Handle* handle, std::u16string_view attribute, std::u16string_view text) {
    zolhost::Attribute named(attribute);
    zolhost::Request request(&named);
    request.SetStrings({text});
    return Call([&](int32_t* st) { x_.SetValues(driver(), handle, request.get(), st); });
  }
  int32_t SetHandle(Handle* handle, std::u16string_view attribute, Handle* value) {
    zolhost::Attribute named(attribute);
    zolhost::Request request(&named);
    request.SetHandles({value});
    return Call([&](int32_t* st) { x_.SetValues(driver(), handle, request.get(), st); });
  }
  int32_t CountValues(Handle* handle, std::u16string_view attribute, int32_t& count) {
    zolhost::Attribute named(attribute);
    return Call([&](int32_t* st) { x_.CountValues(driver(), handle, &named, &count, st); });
  }
  // A new instance of `entity`; the caller releases it.
  int32_t Create(std::u16string_view entity, const std::vector<InitialValue>& values,
                 Handle*& out) {
    out = nullptr;
    InitialValueRequests requests(values);
    return Call([&](int32_t* st) {
      x_.CreateInstance(driver(), &out, nullptr, model().element(entity), &requests.set(), st);
    });
  }
  int32_t Delete(Handle* handle) {
    return Call([&](int32_t* st) { x_.DeleteInstance(driver(), handle, st); });
  }
  int32_t IsValid(Handle* handle) {
    return Call([&](int32_t* st) { x_.IsInstanceIdValid(driver(), handle, st); });
  }
  void Refresh() { x_.Refresh(driver()); }
  int32_t Key(Handle* handle, std::u16string& key) {
    zolhost::OwnedString text;
    const int32_t status =
        Call([&](int32_t* st) { x_.GetPersistentInstanceKey(driver(), handle, text.get(), st); });
    key = text.view();
    return status;
  }
  // The instance of a persistent key; the caller releases it.
  int32_t ByKey(std::u16string_view key, Handle*& out) {
    out = nullptr;
    zolhost::OwnedString text(key);
    return Call([&](int32_t* st) {
      x_.GetInstanceByPersistentInstanceKey(driver(), text.get(), &out, st);
    });
  }
  // GetParameter with `request`, which the driver may replace by its answer.
  int32_t Parameter(std::u16string_view request, std::u16string& answer) {
    zolhost::OwnedString text(request);
    const int32_t status = Call([&](int32_t* st) { x_.GetParameter(driver(), text.get(), st); });
    answer = text.view();
    return status;
  }

 private:
  template <class Fn>
  static int32_t Call(Fn&& call) {
    return zolhost::StatusOf(call);
  }

  zolhost::Exports x_;
  std::optional<zolhost::Session> session_;
  int32_t status_ = DataCache::Ok;
};

}  // namespace zoltest

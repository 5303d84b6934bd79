/*
 * Turns requests about entities, instances and attributes into calls of the driver library's
 * exports, and turns the answers into values this program owns. Most exports go through Run, which
 * throws DriverStatus when the status is not Ok; Method calls GetParameter directly, because Run
 * itself uses it to ask for the cause of a failure. Reads let the driver fill a zolhost::Request,
 * which Take then empties into a Value; writes load the request with Fill first. Attribute objects
 * stay cached for the whole session, while a request lasts no longer than the method that made it.
 */
#include "session.h"

#include <zolhost/allocator.h>
#include <zolhost/status_names.h>
#include <zolhost/strings.h>

#include <climits>
#include <cstring>
#include <exception>

#include "refusal.h"

namespace zolcfg {

namespace {

// A relation or byte window asks for everything from the first value on.
constexpr int32_t kWholeWindow = INT32_MAX;

zolhost::DriverLibrary Load(const std::filesystem::path& path) {
  // The host kit takes paths as UTF-8 (string() would give the ANSI code page's form on Windows).
  const std::u8string utf8 = path.u8string();
  // Anything derived from std::exception leaves here as a Refusal that keeps the loader's text.
  try {
    return zolhost::DriverLibrary(std::string(utf8.begin(), utf8.end()));
  } catch (const std::exception& e) {
    throw Refusal("cannot load the driver library: " + std::string(e.what()), 0,
                  "name the library with --driver");
  }
}

}  // namespace

std::u16string Handle::EntityName() const {
  zolhost::OwnedString name;
  handle_->GetEntityName(name.get());
  return std::u16string(name.view());
}

template <class Step>
void Session::Run(Step&& step) {
  const int32_t status = host_->Status(step);
  if (status == DataCache::Ok) return;
  // Asked at once: the driver keeps the cause of its last request only.
  int32_t asked = DataCache::Ok;
  const std::u16string failure = Method(u"LastFailureGet", asked);
  // When the question for the cause fails too, the exception carries an empty cause, but still the
  // status of the step that failed first.
  throw DriverStatus{status, asked == DataCache::Ok ? FailureCause(failure) : std::string()};
}

Session::Session(const Configuration& configuration)
    : configuration_(configuration), library_(Load(configuration.driver)) {
  const std::u16string parameters = configuration_.Parameters();
  try {
    host_.emplace(zolhost::ExportsOf(library_));
    host_->Start(parameters);
  } catch (const zolhost::StatusError& failed) {
    // The host session is dropped while library_ is still loaded, since its exports come from
    // there.
    host_.reset();
    throw Refusal("the driver did not start (" + failed.step() + ")", failed.status());
  }
}

// Members go in reverse order of declaration: the cached attributes, then host_, then library_. So
// the driver shuts down before its library is unloaded; keep library_ declared ahead of host_.
Session::~Session() = default;

zol::AppElement* Session::Element(Entity entity) { return host_->element(EntityName(entity)); }

// Makes the attribute object on first use and answers the same one afterwards. The pointer stays
// valid until the session ends, because the map owns each object through a unique_ptr and nothing
// is erased.
zol::AppAttribute* Session::Attribute(std::u16string_view name) {
  auto found = attributes_.find(name);
  if (found == attributes_.end())
    found =
        attributes_.emplace(std::u16string(name), std::make_unique<zolhost::Attribute>(name)).first;
  return found->second.get();
}

std::vector<Handle> Session::List(Entity entity) {
  zol::AppElement* element = Element(entity);
  int32_t count = 0;
  Run([&](int32_t* st) { library().CountInstances(driver(), element, nullptr, &count, st); });
  std::vector<Handle> handles;
  // The count only sizes the reservation. A negative one is taken as 0, as the cast to size_t
  // would make it huge.
  handles.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  // The listing is asked for in windows until the driver reports a start at the end, so that
  // instances added between the count and the listing are not cut off.
  for (;;) {
    // Handles received so far give the next start: after a first window of 5 the next begins at 5,
    // and an empty window there ends the loop. If a later window fails, the vector releases those
    // already listed.
    const auto start = static_cast<int32_t>(handles.size());
    zolhost::Request listed;
    int32_t position = -1;
    Run([&](int32_t* st) {
      library().GetInstance(driver(), element, nullptr, start, kWholeWindow, &position,
                            &listed.get()->values, st);
    });
    std::vector<Handle> window = std::move(Take(listed).handles);
    if (window.empty()) return handles;
    for (Handle& handle : window) handles.push_back(std::move(handle));
  }
}

// Kind::None stands for an empty answer, for a type not listed here and for a number that cannot
// be read, so callers cannot tell these apart.
Value Session::Take(zolhost::Request& request) {
  Value value;
  const zol::ValueSeq& seq = request.values().values;
  if (seq.data == nullptr || seq.count < 1) return value;
  const auto count = static_cast<std::size_t>(seq.count);
  switch (seq.type) {
    case DataCache::DT_STRING: {
      value.kind = Value::Kind::Texts;
      value.texts = request.strings();
      break;
    }
    case DataCache::DT_ID: {
      value.kind = Value::Kind::Handles;
      // Each pointer passes to a Handle, which releases it when it goes away.
      for (DataCache::IPluginInstanceDa* handle : request.handles())
        value.handles.emplace_back(handle);
      break;
    }
    case DataCache::DT_BYTE: {
      value.kind = Value::Kind::Bytes;
      const auto* bytes = static_cast<const uint8_t*>(seq.data);
      value.bytes.assign(bytes, bytes + count);
      break;
    }
    case DataCache::DT_LONG: {
      int32_t number = 0;
      // Only the first number is kept, even when the answer holds several.
      if (request.first(number)) {
        value.kind = Value::Kind::Number;
        value.number = number;
      }
      break;
    }
    default:
      break;
  }
  // Must come after the copying above, since seq refers to the request's own data.
  request.Clear();
  return value;
}

Value Session::Get(const Handle& handle, std::u16string_view attribute) {
  zolhost::Request request(Attribute(attribute), 1, kWholeWindow);
  Run([&](int32_t* st) { library().GetValues(driver(), handle.get(), request.get(), st); });
  return Take(request);
}

std::vector<Value> Session::GetAll(const Handle& handle,
                                   std::span<const std::u16string_view> attributes,
                                   std::vector<int32_t>& refused) {
  std::vector<std::unique_ptr<zolhost::Request>> requests;
  std::vector<zol::AttrValues*> list;
  requests.reserve(attributes.size());
  for (std::u16string_view attribute : attributes) {
    requests.push_back(std::make_unique<zolhost::Request>(Attribute(attribute), 1, kWholeWindow));
    list.push_back(requests.back()->get());
  }
  std::vector<Value> values(attributes.size());
  // Both results run parallel to `attributes`, so index i means the same attribute in each.
  refused.assign(attributes.size(), DataCache::Ok);
  try {
    Run([&](int32_t* st) {
      library().MakeIntern(driver(), handle.get(), static_cast<int32_t>(list.size()), list.data(),
                           st);
    });
    for (std::size_t i = 0; i < requests.size(); ++i) values[i] = Take(*requests[i]);
    return values;
  } catch (const DriverStatus&) {
    // Handles that the requests before the refused one received are released here.
    for (auto& request : requests) Take(*request);
  }
  // Second pass, one call per attribute. If the second of three is refused, values 0 and 2 are
  // filled and `refused` holds Ok, the status, Ok.
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    try {
      values[i] = Get(handle, attributes[i]);
    } catch (const DriverStatus& failed) {
      values[i] = Value();
      refused[i] = failed.status;
    }
  }
  return values;
}

void Session::Fill(zolhost::Request& request, const InitialValue& value) {
  switch (value.kind) {
    case Value::Kind::Number:
      request.SetPlain(DataCache::DT_LONG, &value.number, 1);
      break;
    case Value::Kind::Handles:
      // An empty list sets nothing, so the request stays without data.
      if (!value.handles.empty())
        request.SetPlain(DataCache::DT_ID, value.handles.data(),
                         static_cast<int32_t>(value.handles.size()));
      break;
    // Takes Kind::Texts, but None and Bytes would also be sent as `text`.
    default:
      request.SetStrings({value.text});
      break;
  }
}

void Session::Set(const Handle& handle, const InitialValue& value) {
  zolhost::Request request(Attribute(value.attribute), 1, 1);
  Fill(request, value);
  // The request was made for one value; a relation needs the length of its list instead, such as 3
  // for three handles or 0 for none.
  if (value.kind == Value::Kind::Handles)
    request.get()->count = static_cast<int32_t>(value.handles.size());
  Run([&](int32_t* st) { library().SetValues(driver(), handle.get(), request.get(), st); });
}

void Session::SetChannelLength(const Handle& handle, std::u16string_view attribute,
                               uint32_t length) {
  zol::AppAttribute* named = Attribute(attribute);
  Run([&](int32_t* st) { library().SetChannelLength(driver(), handle.get(), named, length, st); });
}

Handle Session::Create(Entity entity, const std::vector<InitialValue>& values) {
  // `initial` is given raw pointers into these requests, so they must live until CreateInstance
  // returns. Each sits on the heap, so growth of the vector does not move it.
  std::vector<std::unique_ptr<zolhost::Request>> requests;
  zolhost::InitialValueSet initial;
  for (const InitialValue& value : values) {
    requests.push_back(std::make_unique<zolhost::Request>(Attribute(value.attribute), 1, 1));
    Fill(*requests.back(), value);
    initial.Add(value.attribute, requests.back()->get());
  }
  DataCache::IPluginInstanceDa* created = nullptr;
  Run([&](int32_t* st) {
    library().CreateInstance(driver(), &created, nullptr, Element(entity), &initial, st);
  });
  return Handle(created);
}

// The Handle stays with the caller and still releases its pointer when it goes away.
void Session::Delete(const Handle& handle) {
  Run([&](int32_t* st) { library().DeleteInstance(driver(), handle.get(), st); });
}

// The one string carries the request in and the driver's text out. A request that no method
// handled answers false and does not throw, as long as the status is Ok.
std::pair<bool, std::u16string> Session::Call(std::u16string_view request) {
  zolhost::OwnedString text(request);
  int32_t answered = 0;
  Run([&](int32_t* st) { answered = library().GetParameter(driver(), text.get(), st); });
  return {answered == 1, std::u16string(text.view())};
}

std::u16string Session::Method(std::u16string_view name, int32_t& status) {
  // The name goes in unescaped as an element name, in both the opening and the closing tag, so it
  // must be valid as one.
  std::u16string request = u"<method><";
  request.append(name).append(u"></").append(name).append(u"></method>");
  zolhost::OwnedString text(request);
  status = DataCache::Ok;
  const int32_t answered = library().GetParameter(driver(), text.get(), &status);
  // A status the driver wrote itself is kept; only an unanswered request that still reads Ok
  // becomes ErrNotImplemented.
  if (answered != 1 && status == DataCache::Ok) status = DataCache::ErrNotImplemented;
  return std::u16string(text.view());
}

}  // namespace zolcfg

// The host objects the driver calls on, as abstract classes whose virtual functions, in
// declaration order, are the places the driver uses. Places the driver never calls are the
// placeholders ReservedN (N = place); a host implements them as it likes. No class declares a
// virtual destructor: the driver never destroys a host object, it only adds and releases
// references on application elements.
//
// Strings: an `out` string the driver passes is constructed (a zero-terminated buffer from the
// task allocator of zol/task_memory.h, or all three pointers null); the host replaces its text and
// may grow or replace the buffer with TaskRealloc/TaskAlloc, freeing the old one with TaskFree.
// Strings passed in are only read.
#pragma once

#include <zol/values.h>
#include <zol/wide_string.h>

#include <cstdint>

namespace zol {

class AppElement;

// The host's application model.
class AppModel {
 public:
  virtual int32_t Reserved0() = 0;
  virtual int32_t Reserved1() = 0;
  virtual int32_t Reserved2() = 0;
  virtual int32_t Reserved3() = 0;
  virtual int32_t Reserved4() = 0;
  // 5: the element of that name, or null. The driver adds its own reference when it keeps it.
  virtual AppElement* ElementByName(const WideString* name) = 0;
  virtual int32_t Reserved6() = 0;
  virtual int32_t Reserved7() = 0;
  virtual int32_t Reserved8() = 0;
  virtual int32_t Reserved9() = 0;
  virtual int32_t Reserved10() = 0;
  virtual int32_t Reserved11() = 0;
  virtual int32_t Reserved12() = 0;
  virtual int32_t Reserved13() = 0;
  virtual int32_t Reserved14() = 0;
  // 15: declares a namespace path; the second text is empty. The driver ignores the answer.
  virtual int32_t DeclareNamespace(const WideString* uri, const WideString* empty) = 0;

 protected:
  ~AppModel() = default;
};

// One element (entity) of the application model.
class AppElement {
 public:
  virtual int32_t Reserved0() = 0;
  // 1, 2: add and release one reference; answer the new count.
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // 3: writes the element's name into *out; the answer is not read.
  virtual int32_t GetName(WideString* out) = 0;

 protected:
  ~AppElement() = default;
};

// One attribute of the application model (named by attribute value requests).
class AppAttribute {
 public:
  virtual int32_t Reserved0() = 0;
  virtual int32_t Reserved1() = 0;
  virtual int32_t Reserved2() = 0;
  // 3: the attribute's name, returned by value: the host constructs the string (buffer from
  // TaskAlloc) in storage the driver provides, and the driver frees the buffer.
  virtual WideString GetName() = 0;

 protected:
  ~AppAttribute() = default;
};

// The optional selection of a count or listing request.
class Selection {
 public:
  // 0: writes the selection text into *out; the answer is not read.
  virtual int32_t GetText(WideString* out) = 0;

 protected:
  ~Selection() = default;
};

// The requests of MakeExtern, one after another.
class ValueIterator {
 public:
  // 0: the next request, null at the end. The request stays the host's.
  virtual AttrValues* Next() = 0;

 protected:
  ~ValueIterator() = default;
};

// The initial attribute values of a new instance, looked up by attribute name. A request handed
// out through Lookup and Take counts as taken and is never handed out again by Next; ByName only
// shows a request.
class InitialValues {
 public:
  // 0: the next request not yet taken, null at the end.
  virtual AttrValues* Next() = 0;
  // 1: the request for the attribute of that name, or null.
  virtual AttrValues* ByName(const WideString* name) = 0;
  // 2: a look-up handle for the attribute of that name, 0 when there is none.
  virtual int32_t Lookup(const WideString* name) = 0;
  virtual int32_t Reserved3() = 0;
  virtual int32_t Reserved4() = 0;
  virtual int32_t Reserved5() = 0;
  // 6: the request behind a look-up handle, or null; it counts as taken.
  virtual AttrValues* Take(int32_t lookup) = 0;
  virtual int32_t Reserved7() = 0;
  virtual int32_t Reserved8() = 0;
  // 9: releases a look-up handle; the answer is not read.
  virtual int32_t ReleaseLookup(int32_t lookup) = 0;

 protected:
  ~InitialValues() = default;
};

}  // namespace zol

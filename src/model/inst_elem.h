// The base class of every instance of the configuration model.
#pragma once

#include <cstdint>
#include <vector>

#include <zol/host_interfaces.h>

#include "model/app_element_ref.h"
#include "support/string_base.h"
#include "values/attr_values.h"

namespace DataCache {

class EntityElem;

// One configuration object of one entity. The entity owns it; the host reaches it only through
// instance handles. Attribute names are compared case-insensitively. Virtual operations are in
// their fixed slot order.
class InstElem {
 public:
  using String = orv::plinth::StringBase;

  // An instance of `entity` holding its own reference to `element` (the entity's element) and a
  // serial number no other instance of this process has had.
  InstElem(EntityElem* entity, zol::AppElement* element);
  InstElem(const InstElem&) = delete;
  InstElem& operator=(const InstElem&) = delete;

  // 0: fills each request with GetValues in list order; the first failure ends the call. A null
  // request is ErrNullPointer (26).
  virtual void MakeIntern(const std::vector<zol::AttrValues*>& requests);
  // 1: fills the request with the values of the attribute it names.
  virtual void GetValues(AttrValuesDa& request) = 0;
  // 2: the number of values of the attribute.
  virtual int32_t CountValues(zol::AppAttribute* attribute) = 0;
  // 3: the owning entity's persistent key for this instance.
  virtual void GetPersistentInstanceKey(String& key);
  // 4: applies SetValues to each request the iterator yields, until it yields null; the first
  // failure ends the call. A null iterator is ErrNullPointer.
  virtual void MakeExtern(zol::ValueIterator* iterator);
  // 5: applies the values of the request to the attribute it names.
  virtual void SetValues(AttrValuesDa& request) = 0;
  // 6: called by the entity's DeleteInstance before the instance is destroyed; does nothing.
  virtual void OnDelete();
  // 7-9: channel operations on an attribute; what they mean is the instance's.
  virtual void SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) = 0;
  virtual void DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position,
                               uint32_t* count) = 0;
  virtual void InsertInChannel(zol::AppAttribute* attribute, uint32_t* position,
                               uint32_t count) = 0;
  // 10: releases the application element.
  virtual ~InstElem();

  // The owning entity.
  EntityElem& GetEntity() const noexcept { return *entity_; }
  // The application element; ErrEntityNotFound (31) when there is none.
  zol::AppElement* GetApplicationElement() const;
  // Tells this instance apart from any other one, also from a later one at the same address.
  uint64_t Serial() const noexcept { return serial_; }

 private:
  AppElementRef element_;
  EntityElem* entity_;
  uint64_t serial_;
};

}  // namespace DataCache

// The substitute host's application model: a model of named elements, attributes and selections.
#pragma once

#include <zol/host_interfaces.h>
#include <zolhost/api.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolhost {

// An application element: answers its name and counts the references others add. It belongs to
// whoever made it (usually a Model); Release never destroys it.
class ZOLHOST_API Element final : public zol::AppElement {
 public:
  explicit Element(std::u16string_view name) : name_(name) {}

  int32_t Reserved0() override { return 0; }
  uint32_t AddRef() override;
  // Drops a reference added by AddRef; one without a matching AddRef is counted as unbalanced.
  uint32_t Release() override;
  int32_t GetName(zol::WideString* out) override;

  const std::u16string& name() const noexcept { return name_; }
  // References added through AddRef and not yet released.
  uint32_t references() const noexcept { return references_; }
  int unbalancedReleases() const noexcept { return unbalancedReleases_; }

 private:
  std::u16string name_;
  uint32_t references_ = 0;
  int unbalancedReleases_ = 0;
};

// An application attribute: answers its name by value in a buffer from TaskAlloc.
class ZOLHOST_API Attribute final : public zol::AppAttribute {
 public:
  explicit Attribute(std::u16string_view name) : name_(name) {}

  int32_t Reserved0() override { return 0; }
  int32_t Reserved1() override { return 0; }
  int32_t Reserved2() override { return 0; }
  zol::WideString GetName() override;

  const std::u16string& name() const noexcept { return name_; }

 private:
  std::u16string name_;
};

// A selection with a fixed text; counts how often it was asked.
class ZOLHOST_API TextSelection final : public zol::Selection {
 public:
  explicit TextSelection(std::u16string_view text) : text_(text) {}

  int32_t GetText(zol::WideString* out) override;
  int asked() const noexcept { return asked_; }

 private:
  std::u16string text_;
  int asked_ = 0;
};

// The four entity names the configuration driver binds.
inline constexpr std::u16string_view kDataStoreManager = u"data_store_manager";
inline constexpr std::u16string_view kFileFilter = u"file_filter";
inline constexpr std::u16string_view kStoreDefinition = u"store_definition";
inline constexpr std::u16string_view kStoreType = u"store_type";

// An application model with one element per name, looked up exactly as named (case-sensitive,
// as a host's model is free to be). Records the namespaces declared on it.
class ZOLHOST_API Model final : public zol::AppModel {
 public:
  // A model with the four entity names of the configuration driver.
  Model();
  explicit Model(std::initializer_list<std::u16string_view> elementNames);
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  int32_t Reserved0() override { return 0; }
  int32_t Reserved1() override { return 0; }
  int32_t Reserved2() override { return 0; }
  int32_t Reserved3() override { return 0; }
  int32_t Reserved4() override { return 0; }
  zol::AppElement* ElementByName(const zol::WideString* name) override;
  int32_t Reserved6() override { return 0; }
  int32_t Reserved7() override { return 0; }
  int32_t Reserved8() override { return 0; }
  int32_t Reserved9() override { return 0; }
  int32_t Reserved10() override { return 0; }
  int32_t Reserved11() override { return 0; }
  int32_t Reserved12() override { return 0; }
  int32_t Reserved13() override { return 0; }
  int32_t Reserved14() override { return 0; }
  int32_t DeclareNamespace(const zol::WideString* uri, const zol::WideString* empty) override;

  // The element of that name, or null.
  Element* element(std::u16string_view name) noexcept;
  const std::vector<std::unique_ptr<Element>>& elements() const noexcept { return elements_; }
  const std::vector<std::u16string>& declaredNamespaces() const noexcept { return namespaces_; }

 private:
  std::vector<std::unique_ptr<Element>> elements_;
  std::vector<std::u16string> namespaces_;
};

}  // namespace zolhost

// An ordered map of names under the case-insensitive comparison, with an exact-text index in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "support/compare.h"
#include "support/string_base.h"

namespace orv::plinth {

// A std::map<StringBase, Value, NoCaseLess> whose look-ups first try the exact text of the name
// through a hash index, and fall back to the collation only when no key has that very text.
//
// The answers are those of the plain map: at most one key of the map compares equal to a name
// under the collation (the map keeps no two equal keys), and a key of exactly that text is one
// that does, so a hit in the index is the entry the collation would find. A name that differs from
// its key (letter case, accents the collation ignores, ignorable characters) misses the index and
// is looked up by collation as before. Iteration is in collation order. Keys never change in
// place, so the index keeps views of the keys the map holds.
template <class Value>
class NameMap {
 public:
  using Ordered = std::map<StringBase, Value, NoCaseLess>;
  using iterator = typename Ordered::iterator;
  using const_iterator = typename Ordered::const_iterator;
  using value_type = typename Ordered::value_type;

  NameMap() = default;
  NameMap(const NameMap&) = delete;
  NameMap& operator=(const NameMap&) = delete;

  iterator begin() noexcept { return ordered_.begin(); }
  iterator end() noexcept { return ordered_.end(); }
  const_iterator begin() const noexcept { return ordered_.begin(); }
  const_iterator end() const noexcept { return ordered_.end(); }
  std::size_t size() const noexcept { return ordered_.size(); }
  bool empty() const noexcept { return ordered_.empty(); }
  // How many times entries left the map (erase, EraseIf, clear): an iterator taken while this
  // count stood where it stands now still points at its entry.
  std::uint64_t erasures() const noexcept { return erasures_; }

  // The entry whose key compares equal to `name`, or end().
  iterator find(std::u16string_view name) {
    const auto exact = exact_.find(name);
    if (exact != exact_.end()) return exact->second;
    return ordered_.find(name);
  }
  const_iterator find(std::u16string_view name) const {
    const auto exact = exact_.find(name);
    if (exact != exact_.end()) return exact->second;
    return ordered_.find(name);
  }
  iterator find(const StringBase& name) { return find(name.view()); }
  const_iterator find(const StringBase& name) const { return find(name.view()); }
  std::size_t count(std::u16string_view name) const { return find(name) == end() ? 0 : 1; }
  std::size_t count(const StringBase& name) const { return count(name.view()); }
  // The value of the key that compares equal to `name`; std::out_of_range when there is none.
  Value& at(const StringBase& name) {
    const auto entry = find(name);
    if (entry == end()) throw std::out_of_range("NameMap::at");
    return entry->second;
  }

  // As std::map::try_emplace: the entry of the key that compares equal to `key`, made from `args`
  // when there is none (true) and left as it is otherwise (false, `args` untouched).
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const StringBase& key, Args&&... args) {
    const auto exact = exact_.find(key.view());
    if (exact != exact_.end()) return {exact->second, false};
    auto placed = ordered_.try_emplace(key, std::forward<Args>(args)...);
    if (placed.second) exact_.emplace(placed.first->first.view(), placed.first);
    return placed;
  }
  // The value under `key`, value-initialised when there is none.
  Value& operator[](const StringBase& key) { return try_emplace(key).first->second; }

  // Drops one entry; answers the entry after it.
  iterator erase(iterator entry) {
    ++erasures_;
    exact_.erase(entry->first.view());
    return ordered_.erase(entry);
  }
  // Drops every entry for which `drop(entry)` holds; answers how many went.
  template <class Predicate>
  std::size_t EraseIf(Predicate drop) {
    std::size_t dropped = 0;
    for (auto entry = ordered_.begin(); entry != ordered_.end();) {
      if (drop(std::as_const(*entry))) {
        entry = erase(entry);
        ++dropped;
      } else {
        ++entry;
      }
    }
    return dropped;
  }
  void clear() noexcept {
    ++erasures_;
    exact_.clear();
    ordered_.clear();
  }

 private:
  Ordered ordered_;
  std::unordered_map<std::u16string_view, iterator> exact_;
  std::uint64_t erasures_ = 0;
};

}  // namespace orv::plinth

#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/config/strategy_config.h"

namespace lodrin {

// One value of a partial configuration, typed as its field.
using PatchValue = std::variant<bool, double, std::string>;

// A partial StrategyConfig: the fields it sets, in the order they were first set (a later set of
// the same field replaces the value in place, as in a JavaScript object). Fields are named by
// member pointer, so a patch can only hold real fields with values of their own type.
class ConfigPatch {
 public:
  struct Entry {
    std::string field;
    PatchValue value;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  template <class T, class V>
  ConfigPatch& set(T StrategyConfig::*member, V&& value) {
    return put(fieldName(member), PatchValue(T(std::forward<V>(value))));
  }
  // Sets a field by its stored name; false (and no change) for an unknown name or a value of
  // another type than the field's.
  bool setByName(std::string_view field, const PatchValue& value);
  // This patch with every entry of `other` laid over it.
  ConfigPatch& merge(const ConfigPatch& other);

  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  const PatchValue* find(std::string_view field) const;
  // True when the patch sets the boolean field to true.
  bool switchesOn(bool StrategyConfig::*member) const;

  // `cfg` with every entry of the patch laid over it.
  StrategyConfig applyTo(StrategyConfig cfg) const;

  friend bool operator==(const ConfigPatch&, const ConfigPatch&) = default;

  // Stored name of a member; empty for a member that is not a field.
  template <class T>
  static std::string fieldName(T StrategyConfig::*member) {
    std::string name;
    forEachField([&](const char* n, auto m) {
      if constexpr (std::is_same_v<decltype(m), T StrategyConfig::*>)
        if (m == member) name = n;
    });
    return name;
  }

 private:
  ConfigPatch& put(std::string field, PatchValue value);
  std::vector<Entry> entries_;
};

}  // namespace lodrin

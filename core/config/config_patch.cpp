/*
 * Keeps a partial StrategyConfig as a vector of name and value entries, in the order each field
 * was first set. Every name is checked against the forEachField list before it is stored. put is
 * the single writer: setByName and merge go through it, so a repeated field keeps its first
 * position and takes the newer value. applyTo replays the entries in that order over a copy of the
 * given record.
 */
#include "core/config/config_patch.h"

#include <type_traits>

namespace lodrin {

ConfigPatch& ConfigPatch::put(std::string field, PatchValue value) {
  // A linear search. Patches set few fields, and the search is what keeps each field name to one
  // entry.
  for (Entry& e : entries_)
    if (e.field == field) {
      e.value = std::move(value);
      return *this;
    }
  entries_.push_back({std::move(field), std::move(value)});
  return *this;
}

bool ConfigPatch::setByName(std::string_view field, const PatchValue& value) {
  bool ok = false;
  forEachField([&](const char* name, auto member) {
    using Member = std::remove_cvref_t<decltype(std::declval<StrategyConfig>().*member)>;
    // Once a match has set ok, the remaining visits return at once, so only the first field with
    // this name is tested.
    if (ok || field != name) return;
    if constexpr (std::is_same_v<Member, bool>) ok = std::holds_alternative<bool>(value);
    else if constexpr (std::is_same_v<Member, double>) ok = std::holds_alternative<double>(value);
    else if constexpr (std::is_same_v<Member, std::string>) ok = std::holds_alternative<std::string>(value);
  });
  if (ok) put(std::string(field), value);
  return ok;
}

ConfigPatch& ConfigPatch::merge(const ConfigPatch& other) {
  // Each entry goes through put, so a field that both patches set keeps its place here and takes
  // the value from other. Fields only other sets are appended in other's order.
  for (const Entry& e : other.entries_) put(e.field, e.value);
  return *this;
}

const PatchValue* ConfigPatch::find(std::string_view field) const {
  for (const Entry& e : entries_)
    if (e.field == field) return &e.value;
  return nullptr;
}

bool ConfigPatch::switchesOn(bool StrategyConfig::*member) const {
  // fieldName gives an empty name for a member missing from the field list. No entry has that
  // name, so the result is false.
  const PatchValue* v = find(fieldName(member));
  return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
}

StrategyConfig ConfigPatch::applyTo(StrategyConfig cfg) const {
  for (const Entry& e : entries_) {
    forEachField([&](const char* name, auto member) {
      using Member = std::remove_cvref_t<decltype(std::declval<StrategyConfig&>().*member)>;
      if (e.field != name) return;
      if constexpr (std::is_same_v<Member, bool> || std::is_same_v<Member, double> ||
                    std::is_same_v<Member, std::string>) {
        // get_if leaves the field unchanged when the entry holds another type than the member.
        // std::optional members such as feeBps match none of the three types and are never
        // assigned.
        if (const auto* v = std::get_if<Member>(&e.value)) cfg.*member = *v;
      }
    });
  }
  return cfg;
}

}  // namespace lodrin

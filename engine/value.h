#pragma once
// The engine's generic value containers: a value is nothing, a bool, a number, a text, an
// array of values or a dictionary of values that keeps its keys in insertion order.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
// Keys in the order they were set; setting a key again replaces its value in place.
class ValueMap {
 public:
  ValueMap() = default;
  ValueMap(std::initializer_list<std::pair<std::string, Value>> entries);
  void set(const std::string& key, Value value);
  const Value* find(const std::string& key) const;
  const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
  size_t size() const;

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

class Value {
 public:
  enum class Type { Null, Bool, Int, Double, String, Vector, Map };
  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(ValueVector a) : v_(std::move(a)) {}
  Value(ValueMap m) : v_(std::move(m)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  const ValueVector* asVector() const { return std::get_if<ValueVector>(&v_); }
  const ValueMap* asMap() const { return std::get_if<ValueMap>(&v_); }

 private:
  std::variant<std::monostate, bool, int, double, std::string, ValueVector, ValueMap> v_;
};

inline ValueMap::ValueMap(std::initializer_list<std::pair<std::string, Value>> entries) {
  for (auto& [k, v] : entries)
    set(k, v);
}
inline void ValueMap::set(const std::string& key, Value value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}
inline size_t ValueMap::size() const {
  return entries_.size();
}
inline const Value* ValueMap::find(const std::string& key) const {
  for (auto& e : entries_) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

}  // namespace engine

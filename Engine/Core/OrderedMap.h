#pragma once
// A map that keeps its entries in insertion order. Lookups take the first entry with the key,
// so a list read from the wire with a repeated key answers as the sender's first entry.
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Engine {

template <typename K, typename V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) : entries_(entries) {}

    // Appends an entry, even when the key is already present.
    void Add(K key, V value) { entries_.emplace_back(std::move(key), std::move(value)); }

    // Replaces the value of the first entry with the key, or appends one.
    V& Set(const K& key, V value) {
        if (V* found = Find(key)) {
            *found = std::move(value);
            return *found;
        }
        entries_.emplace_back(key, std::move(value));
        return entries_.back().second;
    }

    const V* Find(const K& key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    V* Find(const K& key) {
        for (auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }

    bool Contains(const K& key) const { return Find(key) != nullptr; }

    // The value of the key, or the fallback when absent.
    V GetOr(const K& key, V fallback) const {
        const V* found = Find(key);
        return found ? *found : std::move(fallback);
    }

    // Removes every entry with the key; the number removed.
    size_t Remove(const K& key) {
        auto it = std::remove_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
        size_t n = static_cast<size_t>(entries_.end() - it);
        entries_.erase(it, entries_.end());
        return n;
    }

    void Clear() { entries_.clear(); }
    size_t Size() const { return entries_.size(); }
    size_t size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    bool empty() const { return entries_.empty(); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    const std::vector<value_type>& Entries() const { return entries_; }

    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    std::vector<value_type> entries_;
};

}  // namespace Engine

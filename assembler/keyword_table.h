// Keyword tables looked up in constant time: each fixed table of entries gets, at compile time,
// an open-addressing hash index over its keywords.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/briefing_format.h"

namespace assembler {

constexpr std::uint32_t keyword_hash(std::string_view key) {  // FNV-1a
    std::uint32_t h = 2166136261u;
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// An index over the `member` keyword of n entries. The first of equal keywords is found, and an
// entry with an empty keyword never is.
template <std::size_t n>
struct keyword_table {
    static constexpr std::size_t slots = std::bit_ceil(2 * n + 1);
    std::array<std::string_view, n> keys{};
    std::array<std::int16_t, slots> entry{};  // -1: an empty slot

    template <typename item>
    constexpr keyword_table(const std::array<item, n>& items, std::string_view item::*member) {
        entry.fill(-1);
        for (std::size_t k = 0; k < n; ++k) {
            keys[k] = items[k].*member;
            if (keys[k].empty() || find(keys[k])) continue;
            std::size_t s = keyword_hash(keys[k]) & (slots - 1);
            while (entry[s] >= 0) s = (s + 1) & (slots - 1);
            entry[s] = static_cast<std::int16_t>(k);
        }
    }

    // The entry whose keyword equals `key` exactly.
    constexpr std::optional<std::size_t> find(std::string_view key) const {
        for (std::size_t s = keyword_hash(key) & (slots - 1); entry[s] >= 0; s = (s + 1) & (slots - 1))
            if (keys[static_cast<std::size_t>(entry[s])] == key) return static_cast<std::size_t>(entry[s]);
        return std::nullopt;
    }
};

template <typename item, std::size_t n>
keyword_table(const std::array<item, n>&, std::string_view item::*) -> keyword_table<n>;

// The index of one of the format's fixed tables, by their keyword member.
template <const auto& items>
inline constexpr keyword_table index_of{items, &std::remove_cvref_t<decltype(items[0])>::keyword};

// The entry of `items` whose keyword is `key`, or nullptr.
template <const auto& items>
constexpr const auto* entry_of(std::string_view key) {
    const auto k = index_of<items>.find(key);
    return k ? &items[*k] : nullptr;
}

// The code (the entry's index) whose keyword is `key`.
template <const auto& items>
constexpr std::optional<format::word> code_of(std::string_view key) {
    const auto k = index_of<items>.find(key);
    return k ? std::optional(static_cast<format::word>(*k)) : std::nullopt;
}

}  // namespace assembler

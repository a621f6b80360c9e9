// What a page shows as its commands act, as far as the checks and the language server need:
// which command put each box, tag and text there, and the view it sets.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "format/mission.h"

namespace assembler {

using format::word;

// A source names boxes and tags a to d.
constexpr std::size_t named_slots = 4;

// Each thing shown by the command (its index in the page) that put it there.
struct screen {
    std::array<std::optional<std::size_t>, named_slots> boxes, tags;
    std::optional<std::size_t> header, main;
    std::array<word, 2> center{}, zoom{};
};

// The commands of a page that act, in the order they act: by time, the same time in stream
// order, up to end_cmds and not past its time; of the first `placed` only. Into `order`, whose
// memory it reuses.
void acting_order(const format::page& page, std::size_t placed, std::vector<std::size_t>& order);
// Command `k` acting on what the page shows.
void act(screen& now, const format::command& c, std::size_t k);
// What the page shows just before command `k` acts: every command acting before it has.
screen shown_before(const format::page& page, std::size_t k);
// What it shows at `time`, once every command up to that time has acted.
screen shown_at(const format::page& page, word time);

// The box or tag slot a command fills.
struct slot_filled {
    bool tag;
    std::size_t index;
    std::array<std::optional<std::size_t>, named_slots> screen::*held() const { return tag ? &screen::tags : &screen::boxes; }
    std::string name() const { return std::string(tag ? "tag slot " : "box ") + static_cast<char>('a' + index); }
};
std::optional<slot_filled> slot_of(word op);
// "object 3" or "tag 2": what a box or tag command puts in its slot.
std::string filling(const slot_filled& slot, const format::command& c);

}  // namespace assembler

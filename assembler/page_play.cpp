/*
 * Replays a page's commands to tell which of them put each box, tag and text on show, and which
 * center and zoom hold. `acting_order` picks and sorts the indexes of the commands that act, and
 * `act` applies one through a table looked up by op. `shown_before` and `shown_at` share that
 * replay on a fresh screen and differ only in where it stops.
 */
#include "assembler/page_play.h"

#include <algorithm>
#include <array>
#include <utility>

namespace assembler {
namespace {

// Both runs of ops must agree with the slots given in `effects`, or `slot_of` names another slot
// than `act` fills.
constexpr word first_box_op = 22, first_tag_op = 27;

using effect = void (*)(screen&, const format::command&, std::size_t);
template <auto member>
void shows(screen& now, const format::command&, std::size_t k) { now.*member = k; }
template <auto member>
void sets(screen& now, const format::command& c, std::size_t) { now.*member = {c.arguments[0], c.arguments[1]}; }
template <auto member>
void clears(screen& now, const format::command&, std::size_t) { now.*member = {}; }
template <auto member, std::size_t slot>
void places(screen& now, const format::command&, std::size_t k) { (now.*member)[slot] = k; }

constexpr std::pair<word, effect> effects[] = {
    {10, [](screen& now, const format::command&, std::size_t) { now.header.reset(), now.main.reset(); }},
    {11, shows<&screen::header>},
    {12, shows<&screen::main>},
    {15, sets<&screen::center>},
    {16, sets<&screen::zoom>},
    {21, clears<&screen::boxes>},
    {22, places<&screen::boxes, 0>},
    {23, places<&screen::boxes, 1>},
    {24, places<&screen::boxes, 2>},
    {25, places<&screen::boxes, 3>},
    {26, clears<&screen::tags>},
    {27, places<&screen::tags, 0>},
    {28, places<&screen::tags, 1>},
    {29, places<&screen::tags, 2>},
    {30, places<&screen::tags, 3>},
};

// The effect of each op, looked up by op: every command of every page asks.
constexpr auto effect_by_op = [] {
    // Ops without an entry in `effects` stay null, which `act` takes as no change to the screen.
    std::array<effect, format::highest_op + 1> by_op{};
    for (const auto& [op, e] : effects) by_op[static_cast<std::size_t>(op)] = e;
    return by_op;
}();

}  // namespace

void acting_order(const format::page& page, std::size_t placed, std::vector<std::size_t>& order) {
    const auto& commands = page.commands;
    const auto n = static_cast<std::ptrdiff_t>(std::min(commands.size(), placed));
    const auto end = std::find_if(commands.begin(), commands.begin() + n, [](const auto& c) { return c.op == format::end_op; });
    order.clear();
    // With times 0, 9, 4 and then end_cmds at 5, the order is 0, 2: the command at 9 is too late.
    // The first test also keeps `end` from being read when no end_cmds was found.
    for (std::size_t k = 0; k < static_cast<std::size_t>(end - commands.begin()); ++k)
        if (end == commands.begin() + n || commands[k].time <= end->time) order.push_back(k);
    const auto earlier = [&](std::size_t a, std::size_t b) { return commands[a].time < commands[b].time; };
    // The sort must be stable, since commands of the same time act in stream order.
    if (!std::is_sorted(order.begin(), order.end(), earlier)) std::stable_sort(order.begin(), order.end(), earlier);
}

void act(screen& now, const format::command& c, std::size_t k) {
    // Checked before the cast, as a negative op would become a huge index.
    if (c.op < 0 || c.op > format::highest_op) return;
    if (const effect e = effect_by_op[static_cast<std::size_t>(c.op)]) e(now, c, k);
}

// What the page shows once the commands acting before the first that `stop` takes have acted.
template <typename stop_fn>
screen shown_until(const format::page& page, stop_fn&& stop) {
    std::vector<std::size_t> order;
    acting_order(page, page.commands.size(), order);
    screen now;
    for (const std::size_t i : order) {
        if (stop(i)) break;
        act(now, page.commands[i], i);
    }
    return now;
}

// If `k` itself never acts, nothing stops the replay and the result is the page's final screen.
screen shown_before(const format::page& page, std::size_t k) {
    return shown_until(page, [&](std::size_t i) { return i == k; });
}

screen shown_at(const format::page& page, word time) {
    // Stopping at the first later command is enough because the order is sorted by time.
    return shown_until(page, [&](std::size_t i) { return page.commands[i].time > time; });
}

// Op 24 gives box index 2, named c; op 26 lies between the two runs and fills no slot.
std::optional<slot_filled> slot_of(word op) {
    if (op >= first_box_op && op < first_box_op + static_cast<word>(named_slots))
        return slot_filled{false, static_cast<std::size_t>(op - first_box_op)};
    if (op >= first_tag_op && op < first_tag_op + static_cast<word>(named_slots))
        return slot_filled{true, static_cast<std::size_t>(op - first_tag_op)};
    return std::nullopt;
}

std::string filling(const slot_filled& slot, const format::command& c) {
    return (slot.tag ? "tag " : "object ") + std::to_string(c.arguments[0]);
}

}  // namespace assembler

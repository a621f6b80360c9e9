// The briefing as it plays: for each page the commands in stream order with their times and the
// state of the screen after each, and every thing that cannot be played as a notice.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/mission.h"
#include "format/read_mission.h"
#include "format/text_panels.h"

namespace playback {

using format::page_kind;
using format::word;

// Playing turns clock ticks into seconds at the game's rate unless an option changes it.
constexpr double default_ticks_per_second = format::ticks_per_second;

constexpr int box_slots = 4;  // a to d
constexpr int tag_slots = 5;  // a to d, and op 31's own slot
inline constexpr std::array<char, tag_slots> tag_slot_names{'a', 'b', 'c', 'd', 'e'};

struct tag_mark {
    word tag = 0;  // from 0
    word x = 0, y = 0;
    bool operator==(const tag_mark&) const = default;
};

// What the screen shows at a moment. Before any command: no texts, centre and zoom 0, no boxes
// and no tags.
struct state {
    std::optional<word> header;  // text ids, from 1
    std::optional<word> main;
    std::array<word, 2> center{};
    std::array<word, 2> zoom{};
    std::array<std::optional<word>, box_slots> boxes;  // object numbers, from 0
    std::array<std::optional<tag_mark>, tag_slots> tags;
    bool operator==(const state&) const = default;
};

struct step {
    format::command command;
    state after;  // the state once this command has acted (and every command acting before it)
    std::size_t line = 0;  // where the source gave it, from 1; 0 when played from a file
};

struct page_timeline {
    page_kind kind = page_kind::text;
    word view_coord_set = 0;
    int end = 0;           // its end command's time, else its last command's
    bool has_end = false;  // it holds an end command
    std::vector<step> steps;  // stream order, up to the end command or an unknown op
    // Step indexes in the order they act: by time, the same time in stream order.
    std::vector<std::size_t> acting_order;
};

// Something the playback cannot show as the file means it. `page` counts from 1; 0 is the
// whole file, and then there is no time either. A page's notice applies from its time, or from
// the page's end when that comes first, so the page's last moment shows every one.
struct notice {
    int page = 0;
    std::optional<int> time;
    std::string what;
    bool operator==(const notice&) const = default;
};

struct timeline {
    std::string source;  // the source's name when played from one, else empty
    std::vector<page_timeline> pages;
    std::vector<notice> notices;  // the file's first, then page by page in time order
};

// Builds every page's timeline; each loss of the reading becomes a notice of the whole file.
timeline make_timeline(const format::mission& m, const std::vector<format::loss>& losses = {});
// The same a piece at a time, for a briefing too large to hold its timeline whole: the
// notices of the whole file, then each page's timeline (`page` from 0) with its notices added.
std::vector<notice> file_notices(const std::vector<format::loss>& losses);
page_timeline make_page_timeline(const format::mission& m, std::size_t page, std::vector<notice>& notices);

// How a file is read for playing: every command kept.
constexpr format::reading_options playing_options{.keep_every_command = true};

// The file read for playing and its timeline. Throws format::unreadable_file as the reader does.
struct played_file {
    format::mission mission;
    playback::timeline timeline;
};
played_file read_for_playing(std::span<const std::uint8_t> bytes);

// How many steps have acted by `time`: the state is that of the last of them, in acting order.
std::size_t acted_by(const page_timeline& p, int time);
state state_at(const page_timeline& p, int time);
// The step that acted last by `time`, if any.
const step* last_step_at(const page_timeline& p, int time);

// The distinct times at which something acts on the page, in order, each at most its end.
std::vector<int> moments(const page_timeline& p);

// The viewer's line for a command ("Place object box id on object #02"), its keyword, or a
// plain word for a command without either.
std::string command_line(const format::command& c);
std::string command_name(const format::command& c);
// The command as a source writes it, "a_tag=30 0 -1500 -150"; a command no source can write
// is named by its op ("op 31=30 0 -1500 -150").
std::string command_source(const format::command& c);
// The same, behind "FILE:LINE: " when the step was read from a source.
std::string step_source(const timeline& t, const step& s);
// The steps that act at the moment shown at `time`: all of the time at which the last of
// them acted, in acting order; none before the first.
std::vector<const step*> steps_of_moment(const page_timeline& p, int time);

// Notices of the page (from 1) that apply by `time`, and the whole file's.
std::vector<const notice*> notices_at(const timeline& t, int page, int time);

}  // namespace playback

#include "assembler/read_ahead.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <sstream>
#include <string_view>

#include "system/threads.h"

namespace assembler {

struct read_ahead::piece {
    counted kind;
    std::size_t start;  // where its first record begins
    std::size_t limit;  // where the next piece begins
    enum : int { waiting, reading, in_turn, done };
    std::atomic<int> state{waiting};

    // What reading the piece found, once it is done.
    bool usable = false;  // read through without an error, a warning or a message
    bool ends_section = false;
    format::mission part;
    source_map where;
    std::size_t end = 0;
    bool at_end = false;
    bool highlighted_after = false;
    std::size_t key_at = 0, value_at = 0;
    decltype(reading::unfinished) unfinished{};
};

namespace {

template <typename item>
void append(std::vector<item>& to, std::vector<item>& from) {
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A piece's records and their places appended to the mission's; the count goes on from where it
// stood, as a word.
template <auto count, auto records, auto... places>
void move_records(format::mission& from, source_map& from_places, format::mission& to, source_map& to_places) {
    to.counts.*count = static_cast<format::word>(to.counts.*count + from.counts.*count);
    append(to.*records, from.*records);
    (append(to_places.*places, from_places.*places), ...);
}

// Texts held or left in the source alike.
void move_texts(format::mission& from, source_map& from_places, format::mission& to, source_map& to_places) {
    move_records<&format::declared_counts::texts, &format::mission::texts, &source_map::texts, &source_map::paragraphs>(
        from, from_places, to, to_places);
    to.texts_left.count += from.texts_left.count;
}

using records_mover = void (*)(format::mission& from, source_map& from_places, format::mission& to, source_map& to_places);
constexpr auto movers = std::to_array<records_mover>({  // by `counted`
    move_records<&format::declared_counts::objects, &format::mission::objects, &source_map::objects, &source_map::coords1>,
    move_records<&format::declared_counts::pages, &format::mission::pages, &source_map::pages>,
    move_records<&format::declared_counts::tags, &format::mission::tags, &source_map::tags>,
    move_texts,
});

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Where the line holding `at` begins, when only spaces stand before `at` on it.
std::optional<std::size_t> line_start_before(std::string_view text, std::size_t at) {
    while (at > 0 && is_space(text[at - 1])) --at;
    if (at > 0 && text[at - 1] != '\n') return std::nullopt;
    return at;
}

// `word` at `at`, then only spaces up to the line end: where the next line begins.
std::optional<std::size_t> alone_on_its_line(std::string_view text, std::size_t at, std::string_view word) {
    if (text.compare(at, word.size(), word) != 0) return std::nullopt;
    std::size_t after = at + word.size();
    while (after < text.size() && is_space(text[after])) ++after;
    if (after >= text.size() || text[after] != '\n') return std::nullopt;
    return after + 1;
}

// A line that holds a section's opening keyword and nothing else but spaces.
struct opening_line {
    counted kind;
    std::size_t begins, next;  // the line, and the one after it
};

// The openings of sections read in pieces whose ':' stands from `from` up to `to`, but for those
// followed by another within `step` bytes: such sections are read in turn, and a source of many
// small ones costs no memory here.
void opening_lines(std::string_view text, std::size_t from, std::size_t to, std::size_t step,
                   std::vector<opening_line>& found) {
    constexpr auto kinds = std::to_array<counted>({counted::objects, counted::pages, counted::tags, counted::texts});
    for (std::size_t at = from; at < to; ++at) {
        const void* const colon = std::memchr(text.data() + at, ':', to - at);
        if (!colon) break;
        at = static_cast<std::size_t>(static_cast<const char*>(colon) - text.data());
        const auto begins = line_start_before(text, at);
        if (!begins) continue;
        for (const counted kind : kinds)
            if (const auto next = alone_on_its_line(text, at, counted_openings[static_cast<std::size_t>(kind)])) {
                if (!found.empty() && *begins - found.back().next < step) found.pop_back();
                found.push_back({kind, *begins, *next});
                break;
            }
    }
}

// All of them, the text searched in parts on up to `threads` threads; nothing when memory ran out.
std::vector<opening_line> opening_lines(std::string_view text, std::size_t step, unsigned threads) {
    const std::size_t parts = std::max(1u, threads);
    std::vector<std::vector<opening_line>> found(parts);
    std::atomic<bool> failed{false};
    const auto search = [&](std::size_t k) noexcept {
        try {
            opening_lines(text, text.size() * k / parts, text.size() * (k + 1) / parts, step, found[k]);
        } catch (...) {
            failed = true;
        }
    };
    {
        std::vector<os::small_thread> searchers;
        for (std::size_t k = 1; k < parts; ++k) {
            try {
                searchers.emplace_back([&search, k] { search(k); });
            } catch (...) {
                search(k);  // no thread to be had: searched here
            }
        }
        search(0);
    }
    if (failed) return {};
    std::vector<opening_line> all;
    for (auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first line from `from` on, and before `until`, that opens a record of a section of `kind`:
// ":object" or ":page" alone on it, or "tag" or "text" and '=' (spaces around them allowed).
std::optional<std::size_t> record_opening(std::string_view text, counted kind, std::size_t from, std::size_t until) {
    const std::string_view key = record_openings[static_cast<std::size_t>(kind)];
    const std::string_view searched = text.substr(0, until);
    for (std::size_t at = searched.find(key, from); at != std::string_view::npos; at = searched.find(key, at + 1)) {
        const auto begins = line_start_before(text, at);
        if (!begins) continue;
        if (key.starts_with(':')) {
            if (alone_on_its_line(text, at, key)) return begins;
            continue;
        }
        std::size_t after = at + key.size();
        while (after < text.size() && is_space(text[after])) ++after;
        if (after < text.size() && text[after] == '=') return begins;
    }
    return std::nullopt;
}

struct guess {
    counted kind;
    std::size_t start;
};

// Where pieces begin: after the opening of each section read in pieces that spans `step` bytes
// or more (smaller ones are read in turn), and at the first record after every `step` bytes of
// one. So there are never more than about two pieces for every `step` bytes.
std::vector<guess> guesses(std::string_view text, std::size_t step, unsigned threads) {
    const auto openings = opening_lines(text, step, threads);
    std::vector<guess> found;
    for (std::size_t k = 0; k < openings.size(); ++k) {
        const opening_line& o = openings[k];
        // The section's records lie up to the next opening, or so it seems.
        const std::size_t until = k + 1 < openings.size() ? openings[k + 1].begins : text.size();
        if (until - o.next < step) continue;
        found.push_back({o.kind, o.next});
        for (std::size_t boundary = o.next + step; boundary < until; boundary += step) {
            const auto start = record_opening(text, o.kind, boundary, until);
            if (!start) break;
            if (*start > found.back().start) found.push_back({o.kind, *start});
            boundary = std::max(boundary, *start);
        }
    }
    return found;
}

}  // namespace

read_ahead_plan plan_for_this_machine() {
    read_ahead_plan plan;
    plan.threads = std::min(os::usable_processors(), plan.threads);
    return plan;
}

read_ahead::read_ahead(const source& in, const read_ahead_plan& plan, bool texts_in_source)
    : in_(in), texts_in_source_(texts_in_source) {
    if (in.text.size() < plan.smallest_source || plan.threads < 2) return;
    std::size_t readers = 0;
    try {
        const auto found = guesses(in.text, std::max<std::size_t>(plan.piece_size, 1), plan.threads);
        for (std::size_t k = 0; k < found.size(); ++k) {
            auto p = std::make_unique<piece>();
            p->kind = found[k].kind;
            p->start = found[k].start;
            p->limit = k + 1 < found.size() ? found[k + 1].start : no_limit;
            pieces_.push_back(std::move(p));
        }
        readers_.reserve(readers = std::min<std::size_t>(plan.threads - 1, pieces_.size()));
    } catch (const std::bad_alloc&) {
        pieces_.clear();  // no memory to read ahead with: everything is read in turn
        return;
    }
    // The search went over every byte: each is read again only when a reader gets to it.
    if (in.consumed) in.consumed(0, in.text.size());
    while (readers_.size() < readers) {
        try {
            readers_.emplace_back([this] { read_pieces(); });
        } catch (...) {
            break;  // no more threads to be had: the reader in turn reads what is left
        }
    }
    if (plan.readers_first && !readers_.empty())
        for (const auto& p : pieces_)
            wait_until_done(*p);
}

read_ahead::~read_ahead() {
    stop_ = true;
    for (auto& reader : readers_) reader.join();
}

void read_ahead::wait_until_done(const piece& p) {
    std::unique_lock lock(done_mutex_);
    piece_done_.wait(lock, [&p] { return p.state.load() == piece::done; });
}

void read_ahead::read_pieces() {
    for (std::size_t k; !stop_ && (k = next_.fetch_add(1)) < pieces_.size();) {
        piece& p = *pieces_[k];
        int expected = piece::waiting;
        if (!p.state.compare_exchange_strong(expected, piece::reading)) continue;  // the reader in turn has it
        try {
            source in(in_, p.start, &stop_);
            in.piece_end = p.limit;
            std::ostringstream messages;
            std::vector<diagnostic> diagnostics;
            reading r{messages, diagnostics, p.where};
            r.texts_in_source = texts_in_source_;
            p.where.sections[static_cast<std::size_t>(p.kind)].push_back({p.start});
            bool highlighted = false;
            p.ends_section = read_piece(in, p.part, highlighted, r, p.kind);
            p.end = in.position;
            p.at_end = in.at_end;
            p.highlighted_after = highlighted;
            p.key_at = r.key_at;
            p.value_at = r.value_at;
            p.unfinished = r.unfinished;
            p.usable = diagnostics.empty() && messages.view().empty();
        } catch (...) {
            // An error or a stop: the reader in turn reads the piece, and tells what it must.
        }
        {
            std::lock_guard lock(done_mutex_);
            p.state = piece::done;
        }
        piece_done_.notify_all();
    }
}

std::optional<std::size_t> read_ahead::take(counted kind, source& in, format::mission& m, bool& highlighted,
                                            reading& r) {
    for (;;) {
        for (; passed_ < pieces_.size() && pieces_[passed_]->start < in.position; ++passed_) ++tally_.missed;
        if (passed_ == pieces_.size()) return no_limit;
        piece& p = *pieces_[passed_];
        if (p.start > in.position) return p.start;
        ++passed_;
        if (p.kind != kind) {  // not a record of this section after all
            ++tally_.missed;
            continue;
        }
        int expected = piece::waiting;
        if (p.state.compare_exchange_strong(expected, piece::in_turn)) {  // no reader got to it yet
            ++tally_.read_in_turn;
            return p.limit;
        }
        wait_until_done(p);
        if (!p.usable || (kind == counted::texts && highlighted)) {
            ++tally_.missed;
            return p.limit;
        }
        const auto k = static_cast<std::size_t>(kind);
        movers[k](p.part, p.where, m, r.where);
        r.where.sections[k].back().records += p.where.sections[k].back().records;
        highlighted = p.highlighted_after;
        r.key_at = p.key_at;
        r.value_at = p.value_at;
        r.unfinished = p.unfinished;
        // What the piece's reader let go of may have come back with the pages around it (the
        // system maps a file's pages in runs): all of it goes now.
        if (in.consumed) in.consumed(std::min(in.released, p.start), p.end);
        in.position = in.released = p.end;
        in.at_end = p.at_end;
        ++tally_.taken;
        if (p.ends_section) return std::nullopt;
    }
}

}  // namespace assembler

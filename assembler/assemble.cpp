#include "assembler/assemble.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <streambuf>

#include "assembler/checks.h"
#include "assembler/dump.h"
#include "assembler/sections.h"
#include "assembler/writer.h"
#include "system/heap.h"
#include "system/threads.h"

namespace assembler {
namespace {

// Reads the source; `check` runs the checks over what was read, while `meanwhile` has the
// mission. Diagnostics come out located.
template <typename after_reading>
checked_mission read_once(std::string_view raw, std::ostream& messages, const reading_options& options,
                          after_reading&& check) {
    source in(raw, options.consumed);
    checked_mission result;
    source_map& where = result.where;
    reading r{messages, result.diagnostics, where};
    r.texts_in_source = options.texts_in_source;
    r.stop = options.stop;
    const texts_in_source kept{in.text, where};
    const texts_in_source* const texts = options.texts_in_source ? &kept : nullptr;
    try {
        bool dump_requested = false;
        {
            read_ahead ahead(in, options.ahead, options.texts_in_source);
            r.ahead = &ahead;
            dump_requested = read_sections(in, result.mission, r);
            r.ahead = nullptr;
        }
        if (options.stop.stop_requested()) throw reading_stopped();
        if (dump_requested) dump(result.mission, messages, texts);
        const checks::subject subject{result.mission, where, in.text, texts};
        std::vector<diagnostic> found;
        std::exception_ptr checks_failed;
        os::small_thread checking;
        const auto& meanwhile = options.meanwhile;
        if (meanwhile && raw.size() >= options.beside_from) {
            try {
                checking = os::small_thread([&] {
                    try {
                        check(subject, found);
                    } catch (...) {
                        checks_failed = std::current_exception();
                    }
                });
            } catch (...) {
                // No thread to be had: the checks run first.
            }
        }
        if (!checking.joinable()) check(subject, found);
        if (meanwhile) meanwhile(result.mission, texts);
        checking.join();
        if (checks_failed) std::rethrow_exception(checks_failed);
        // Made room for once: the checks' diagnostics are never held twice over.
        result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(found.begin()),
                                  std::make_move_iterator(found.end()));
    } catch (assembly_error& error) {
        locate(result.diagnostics, in.text);
        error.diagnostics = std::move(result.diagnostics);
        throw;
    }
    sort_by_place(result.diagnostics);
    locate(result.diagnostics, in.text);
    return result;
}

// Passes what is written on to `to` (nowhere when null) but for the first `skip` characters,
// and counts it all.
class passing_on : public std::streambuf {
public:
    passing_on(std::streambuf* to, std::streamsize skip) : to_(to), skip_(skip) {}
    std::streamsize count() const { return count_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::streamsize dropped = std::min(skip_, n);
        skip_ -= dropped;
        count_ += n;
        if (!to_ || dropped == n) return n;
        return to_->sputn(s + dropped, n - dropped) == n - dropped ? n : 0;
    }
    int sync() override { return to_ ? to_->pubsync() : 0; }

private:
    std::streambuf* to_;
    std::streamsize skip_, count_ = 0;
};

// The threads take memory of their own. When memory runs out while they work, the source is
// read again on this thread alone, as a machine with one processor reads it: what the first
// reading printed is what the second prints first, so it is not printed twice.
template <typename after_reading>
checked_mission read(std::string_view raw, std::ostream& messages, const reading_options& options,
                     after_reading&& check) {
    const bool reads_ahead = raw.size() >= options.ahead.smallest_source && options.ahead.threads >= 2;
    const bool checks_beside = options.meanwhile && raw.size() >= options.beside_from;
    if (!reads_ahead && !checks_beside) return read_once(raw, messages, options, check);
    const auto through = [&](passing_on& buffer, const reading_options& with) {
        std::ostream out(&buffer);
        const auto done = [&] {
            if (!out) messages.setstate(std::ios::badbit);
        };
        try {
            auto result = read_once(raw, out, with, check);
            done();
            return result;
        } catch (...) {
            done();
            throw;
        }
    };
    std::streambuf* const to = messages ? messages.rdbuf() : nullptr;
    passing_on first(to, 0);
    try {
        return through(first, options);
    } catch (const std::bad_alloc&) {
    }
    // What the first reading left free in the heap goes back, so that the second grows it anew.
    if (options.reading_again) options.reading_again();
    os::give_back_free_memory();
    reading_options alone = options;
    alone.ahead.threads = 1;
    alone.beside_from = no_limit;
    passing_on again(to, first.count());
    return through(again, alone);
}

}  // namespace

format::mission read_source(std::string_view raw, std::ostream& messages, const reading_options& options) {
    return read(raw, messages, options, [](const checks::subject&, std::vector<diagnostic>&) {}).mission;
}

checked_mission read_and_check(std::string_view raw, std::ostream& messages, const reading_options& options) {
    return read(raw, messages, options, checks::run_all);
}

std::vector<std::uint8_t> assemble(std::string_view raw, std::ostream& messages) {
    return write_briefing(read_source(raw, messages));
}

}  // namespace assembler

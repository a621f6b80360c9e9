// The records of a large source read ahead in pieces, each piece on a thread of its own, so that
// reading takes about as long as its largest piece.
//
// Where a record begins is only known once everything before it is read, so a piece begins at a
// guess: right after a line that holds nothing but a section's opening keyword, or at a line
// that opens a record (":object", ":page", "tag=", "text=") inside such a section. The reader in turn
// takes a piece only when its own reading arrives at the very place the piece began, inside a
// section of the piece's kind, in the state the piece assumed (no highlighting carried into a
// text), and only when the piece went through without a word to say (no error, warning or
// message, all of which depend on what came before). Everything else it reads itself, so what
// comes out never depends on the guessing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "assembler/sections.h"
#include "system/threads.h"

namespace assembler {

struct read_ahead_plan {
    std::size_t smallest_source = 1 << 20;  // below it everything is read in turn
    std::size_t piece_size = 512 << 10;     // about this many bytes a piece
    unsigned threads = 8;                   // readers at once, the reader in turn included
    // For tests: every piece is read ahead before the reader in turn takes any, so that whether
    // a piece is taken never depends on who gets there first.
    bool readers_first = false;
};

// The plan for this machine: no more readers than the processors this process may run on.
read_ahead_plan plan_for_this_machine();

class read_ahead {
public:
    // Starts reading ahead over `in`, which must outlive this object, leaving the texts in the
    // source as the reader in turn does (see reading::texts_in_source).
    read_ahead(const source& in, const read_ahead_plan& plan, bool texts_in_source);
    // Stops what is still being read and waits for it.
    ~read_ahead();
    read_ahead(const read_ahead&) = delete;
    read_ahead& operator=(const read_ahead&) = delete;

    // Inside a section of `kind`, where `in` stands: each piece read ahead that begins there is
    // taken (its records, places and counts go where reading them in turn would put them, `in`
    // moves past it, `highlighted` takes the state after it). Tells where the reading in turn
    // must stop to meet the next piece (no_limit: nowhere), or nothing when a piece taken ended
    // the section.
    std::optional<std::size_t> take(counted kind, source& in, format::mission& m, bool& highlighted, reading& r);

    // What became of the pieces: taken as read ahead, read in turn because the reader in turn
    // got there first, or missed (a wrong guess, or a piece not to be taken as it was read).
    struct tally {
        std::size_t taken = 0, read_in_turn = 0, missed = 0;
    };
    const tally& pieces() const { return tally_; }

    struct piece;

private:
    void read_pieces();  // a reader's thread: pieces in order, while there are any
    void wait_until_done(const piece& p);

    const source& in_;
    bool texts_in_source_;
    std::vector<std::unique_ptr<piece>> pieces_;  // in the order of where they begin
    std::atomic<std::size_t> next_{0};            // the first piece no reader has taken up
    std::size_t passed_ = 0;                      // the pieces the reader in turn is past
    tally tally_;
    std::atomic<bool> stop_{false};
    // A piece done is told through these rather than by waiting on its state: the C++ library
    // of some systems (mingw-w64's, GCC 12) can lose the wake-up of an atomic's wait.
    std::mutex done_mutex_;
    std::condition_variable piece_done_;
    std::vector<os::small_thread> readers_;
};

}  // namespace assembler

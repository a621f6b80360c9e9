// What the assembler makes of a document: its diagnostics, and when the reading ran to its end,
// the mission, where each part of it stands, and every number of a command that names
// something. Offsets are into the source as read (byte 13 dropped, nothing after byte 26); the
// analysis maps them to the document's bytes and back.
#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/raw_places.h"
#include "format/mission.h"

namespace lsp {

// A number of a command: its time, or the record its first argument names.
struct reference {
    format::record names;  // none: the command's time
    std::size_t at, length;
    format::word value;
    std::size_t page, command;  // counted from 0
};

struct analysis {
    // Throws assembler::reading_stopped once `stop` is asked for, at the reading's next check.
    explicit analysis(std::shared_ptr<const std::string> text, std::stop_token stop = {});
    analysis(const analysis&) = delete;
    analysis& operator=(const analysis&) = delete;

    std::shared_ptr<const std::string> owned;  // the document's text as it was analysed
    std::string_view document;
    std::unique_ptr<assembler::source> read;  // the source as read
    bool whole = false;                       // no error: the mission and its places hold
    assembler::checked_mission checked;
    std::vector<reference> references;  // in the order of the source

    // The document's offset of the byte at `at` in the source as read, and of the place just
    // behind the byte before it (where an insertion at `at` goes).
    std::size_t to_document(std::size_t at) const;
    std::size_t to_document_after(std::size_t at) const;
    std::size_t from_document(std::size_t offset) const;

    const reference* reference_at(std::size_t at) const;  // whose number holds `at`
    // The key, command or keyword of the line holding `at`, and where it stands.
    struct key_place {
        std::string key;
        std::size_t at, end;  // its first character; its '=' or its line's end
    };
    key_place key_of_line(std::size_t at) const;
    std::size_t line_start(std::size_t at) const;
    std::size_t line_end(std::size_t at) const;
    // The length of the token at `at`: a number, or a key up to its '=' or its line's end.
    std::size_t token_length(std::size_t at) const;

private:
    assembler::raw_places places_;  // the document's bytes as read
};

}  // namespace lsp

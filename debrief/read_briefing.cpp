/*
 * Reads a briefing file front to back into the mission model and notes, as lines of text, what the
 * source could not give back. One decoder carries the file, the growing result and the `ended`
 * flag through objects, header block, pages, trailer, zero fill, tags and texts. Each part starts
 * where the one before it ended, so the order of the steps is fixed. When the file breaks off,
 * `ended` is set and what was gathered so far is returned; only a file too short for its head or
 * with a wrong coordinate-set count throws. Where the tags stop is worked out by trying each tag
 * boundary with tail_reader.
 */
#include "read_briefing.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text_layout.h"

namespace debrief {
namespace {

using offset = std::int64_t;

constexpr offset tag_length_limit = 254;  // a tag is the rest of its line, read 254 at most
constexpr offset closing_size = 2 * format::text_trailer_words;
constexpr std::array<std::uint8_t, 4> text_mark{32, 0, 0, 0};  // the text section's words 32, 0
// Looked up while compiling, so a table that lacks this name stops the build rather than the
// program.
constexpr word unknown_type = *format::code_of(format::object_types, "UNKNOWN");

// What the assembler always writes in each word of an object record that holds no field.
struct record_word {
    // By default a word is expected to be a constant zero; the passes below change only the words
    // that differ from that.
    bool constant = true;
    word value = 0;
};
constexpr auto record_constants = [] {
    // Field positions are byte offsets and the array counts words, hence the halving.
    std::array<record_word, format::object_record_size / 2> words{};
    for (const int field : {format::record_type, format::record_reaction, format::record_appearing,
                            format::record_formation})
        words[static_cast<std::size_t>(field / 2)].constant = false;
    // Clears name and cargo as one run. This relies on cargo following name directly: words in a
    // gap between them would go unchecked.
    for (int w = format::record_name / 2; w < (format::record_cargo + format::name_field_size) / 2; ++w)
        words[static_cast<std::size_t>(w)].constant = false;
    for (const auto& c : format::object_record_constants)
        words[static_cast<std::size_t>(c.word_index)].value = c.value;
    return words;
}();

// The header block's words that hold a setting or a count rather than a constant.
constexpr auto header_fields = [] {
    // Marks the words read_briefing takes as values; it compares the others with the header
    // template. Each triple covers three words in a row.
    std::array<bool, format::header_block_words> fields{};
    for (const int at : format::triple_offsets)
        for (int c = 0; c < 3; ++c) fields[static_cast<std::size_t>(at / 2 + c)] = true;
    fields[format::header_page_count / 2] = fields[format::header_clock_period / 2] = true;
    return fields;
}();

std::string number(std::int64_t n) { return std::to_string(n); }

struct decoder {
    // Must stay alive while the decoder is used; the result holds copies of its characters, not
    // views.
    std::span<const std::uint8_t> file;
    // The file's size as a signed number, so that differences such as size - closing_size can go
    // below zero instead of wrapping round.
    offset size;
    reading out;
    bool ended = false;  // the file ended inside a part: nothing after it is read

    // Outside the file this gives 0, which looks just like a zero that is really there. Where the
    // difference matters, callers ask reaches() first.
    std::uint8_t byte(offset at) const {
        return at >= 0 && at < size ? file[static_cast<std::size_t>(at)] : 0;
    }
    // Low byte first and signed: the bytes 34 12 (hex) give 0x1234, and FE FF give -2. Counts and
    // page lengths are cast to unsigned by their callers.
    word at(offset o) const { return static_cast<word>(byte(o) | byte(o + 1) << 8); }
    // Checks no bounds: the caller must know that from + count lies within the file.
    std::string chars(offset from, offset count) const {
        return {reinterpret_cast<const char*>(file.data()) + from, static_cast<std::size_t>(count)};
    }
    void lose(std::string what) { out.losses.push_back(std::move(what)); }
    // Names are made only for a loss: `where` gives the place as text.
    template <typename place>
    void expect(offset o, word value, place where) {
        if (at(o) != value) lose(where() + " (value " + number(at(o)) + ")");
    }
    // Whether the file reaches `to`; when it does not, says where it ends and stops reading.
    template <typename place>
    bool reaches(offset to, place inside) {
        // `to` is the offset just past the part, so a part that ends exactly at the end of the
        // file still fits.
        if (to <= size) return true;
        lose("everything from byte " + number(size) + ": the file ends inside " + inside());
        ended = true;
        return false;
    }
    // Checks no bounds either. An empty range counts as all zero, which lets a zero fill of length
    // 0 pass.
    bool zeros(offset from, offset count) const {
        return std::all_of(file.begin() + from, file.begin() + from + count,
                           [](std::uint8_t b) { return b == 0; });
    }
};

// A name or cargo field: its characters up to the first zero byte, zero bytes after them.
template <typename place>
std::string read_field(decoder& d, offset at, place where) {
    std::string chars;
    int k = 0;
    // Characters outside 32 to 126 are left out of the result but still counted in k, so a loss
    // names the place in the field. The bytes 'A', 7, 'B', 0 give "AB" and a loss at character 1.
    for (; k < format::name_field_size && d.byte(at + k) != 0; ++k) {
        const auto c = d.byte(at + k);
        if (c >= 32 && c <= 126)
            chars.push_back(static_cast<char>(c));
        else
            d.lose(where() + " character " + number(k) + " (code " + number(c) + ")");
    }
    // Goes on from the zero that ended the characters; a field filled to its last byte has no such
    // zero and skips this loop.
    for (; k < format::name_field_size; ++k)
        if (d.byte(at + k) != 0)
            d.lose(where() + " byte " + number(k) + " (code " + number(d.byte(at + k)) + ") after its end");
    return chars;
}

void read_objects(decoder& d, std::uint16_t count, word sets) {
    // All first coordinates come before all second ones, and the records follow. For 3 objects
    // with 6-byte coordinates, set 1 starts 18 bytes after the head, and with two sets the records
    // start 36 bytes after it.
    const offset set1 = format::file_head_size + offset{format::coordinate_size} * count;
    const offset records = format::file_head_size + offset{format::coordinate_size} * count * sets;
    if (!d.reaches(records, [] { return std::string("the coordinate table"); })) return;
    for (offset i = 0; i < count; ++i) {
        const offset r = records + offset{format::object_record_size} * i;
        const auto where = [i] { return "object " + number(i); };
        // Checked record by record, so the objects before a cut are kept.
        if (!d.reaches(r + format::object_record_size, where)) return;
        object& o = d.out.content.objects.emplace_back();
        for (int c = 0; c < 3; ++c) {
            o.coords0[static_cast<std::size_t>(c)] = d.at(format::file_head_size + 6 * i + 2 * c);
            if (sets == 2) o.coords1[static_cast<std::size_t>(c)] = d.at(set1 + 6 * i + 2 * c);
        }
        // Codes the source cannot name become the code whose label the viewer shows for them.
        const word type = d.at(r + format::record_type);
        o.type = type;
        // The unsigned cast makes negative codes fail the same test as codes that are too large.
        // The low byte then decides: 259 (0x0103) becomes 3 if the table reaches that far, and
        // otherwise the type becomes unknown_type.
        if (static_cast<std::uint16_t>(type) >= format::object_types.size()) {
            d.lose(where() + " type code " + number(type));
            const int low = type & 0xFF;
            o.type = low < static_cast<int>(format::object_types.size()) ? static_cast<word>(low) : unknown_type;
        }
        const word reaction = d.at(r + format::record_reaction);
        o.reaction = reaction;
        if (static_cast<std::uint16_t>(reaction) >= format::reactions.size()) {
            d.lose(where() + " reaction code " + number(reaction));
            const int low = reaction & 0xFF;
            // Unlike the type, a reaction whose low byte is out of range as well falls back to
            // code 0.
            o.reaction = low < static_cast<int>(format::reactions.size()) ? static_cast<word>(low) : 0;
        }
        o.appearing = d.at(r + format::record_appearing);
        o.formation = d.at(r + format::record_formation);
        o.name = read_field(d, r + format::record_name, [&] { return where() + " name"; });
        o.cargo = read_field(d, r + format::record_cargo, [&] { return where() + " cargo"; });
        for (std::size_t w = 0; w < record_constants.size(); ++w)
            if (record_constants[w].constant)
                d.expect(r + 2 * static_cast<offset>(w), record_constants[w].value,
                         [&] { return where() + " record word " + number(static_cast<offset>(w)); });
    }
}

void read_commands(decoder& d, page& into, offset begin, offset end, const std::string& where) {
    for (offset q = begin; q < end;) {
        const auto at_word = [&] { return where + " word " + number((q - begin) / 2); };
        // Pages are whole words long, so exactly one word is left here: a time without an op.
        if (q + 4 > end) {
            d.lose(at_word() + ": a word after the last command");
            return;
        }
        const word op = d.at(q + 2);
        const auto* entry = format::command_by_op(op);
        if (!entry) {
            // Without an entry the number of arguments is unknown, and so is the start of the next
            // command; the rest of the page is given up. The count leaves out the time and op
            // words: 10 words left from q are reported as 8 after it.
            d.lose(at_word() + " op " + number(op) + ": an unknown command, and the " +
                   number((end - q) / 2 - 2) + " words after it");
            return;
        }
        const offset next = q + 4 + 2 * offset{entry->arguments};
        if (next > end) {
            d.lose(at_word() + " op " + number(op) + ": a command running past the page's length");
            return;
        }
        // The table still gives this command's length, so only the command itself is lost and
        // reading goes on behind it.
        if (entry->keyword.empty()) {
            d.lose(at_word() + " op " + number(op) + ": a command no source can give");
        } else {
            command& c = into.commands.emplace_back();
            c.time = d.at(q);
            c.op = op;
            for (int a = 0; a < entry->arguments; ++a)
                c.arguments[static_cast<std::size_t>(a)] = d.at(q + 4 + 2 * a);
        }
        q = next;
    }
}

// The pages as the assembler writes them: a first page always (a default one when the mission
// has none), every later page opening with a word 1. Returns where the trailer begins.
offset read_pages(decoder& d, offset p, std::uint16_t declared) {
    // A declared count of 0 still has one page block in the file, which must be read to find the
    // trailer.
    const offset blocks = std::max<offset>(declared, 1);
    for (offset k = 0; k < blocks; ++k) {
        const bool first = k == 0;
        const std::string where = "page " + number(k + 1);
        // The first page's head has three words: length, coordinate set and a 0. Later heads have
        // four, with a 1 in front and a 1 at the end, which moves the length along by one word.
        const offset head = first ? 6 : 8;
        if (!d.reaches(p + head, [&] { return where; })) return p;
        if (!first) d.expect(p, 1, [&] { return where + " head word 0"; });
        const offset length_at = first ? p : p + 2;
        // Counts words, not bytes, and is unsigned: up to 65535 words, or 131070 bytes.
        const auto length = static_cast<std::uint16_t>(d.at(length_at));
        page read;
        read.view_coord_set = d.at(length_at + 2);
        d.expect(length_at + 4, first ? 0 : 1, [&] { return where + " head word " + number(first ? 2 : 3); });
        const offset end = p + head + 2 * offset{length};
        // On this return p is still the start of the page, not the trailer; the caller has to look
        // at `ended` before using it.
        if (!d.reaches(end, [&] { return where; })) return p;
        read_commands(d, read, p + head, end, where);
        // Set from the page's length, not from where read_commands stopped, so a bad command costs
        // no more than the rest of its own page.
        p = end;
        if (declared == 0) {
            // Leaves the page list empty, which is how the model stands for the default page; p is
            // already past the block.
            if (length == 0 && read.view_coord_set == 0) break;  // the default page
            d.lose("header block word " + number(format::header_page_count / 2) +
                   " (value 0): the page is kept, so the source counts 1 page");
        }
        d.out.content.pages.push_back(std::move(read));
    }
    return p;
}

// Tags, then their zero fill, then the text section's mark; the text section closes with 16
// zero words at the end of the file. Empty tags and texts are zero words too, so the tag list
// ends at the first place where the fill and mark stand and the texts after them close exactly.
struct tail_reader {
    decoder& d;
    offset base;                      // where the tags begin; every text lies behind
    // Has one entry for each byte offset before the closing words, and -1 for those not tried yet.
    // It is empty when the tags begin at or behind the closing words; texts_close then returns
    // before it would use an index.
    std::vector<std::int8_t> closes;  // memo from base: texts from here close at the end (1), not (0)
    bool closing_zero;

    tail_reader(decoder& of, offset tags)
        : d(of), base(tags), closes(static_cast<std::size_t>(std::max<offset>(d.size - closing_size - tags, 0)), -1),
          closing_zero(d.size >= closing_size && d.zeros(d.size - closing_size, closing_size)) {}

    // Follows the text lengths from q and tells whether they land exactly on the closing words and
    // those are zero. A text of length 5 takes 12 bytes: its length word, 5 characters and 5
    // highlight bytes. The answer is stored for every offset passed, so however many tag
    // boundaries are tried, no offset is followed twice.
    bool texts_close(offset q) {
        std::vector<offset> path;
        bool result = false;
        for (;;) {
            if (q == d.size - closing_size) {
                result = closing_zero;
                break;
            }
            if (q > d.size - closing_size) break;
            if (closes[static_cast<std::size_t>(q - base)] >= 0) {
                result = closes[static_cast<std::size_t>(q - base)] == 1;
                break;
            }
            // Recorded before the length is tested, so that an offset with a negative length is
            // remembered as not closing too.
            path.push_back(q);
            const word k = d.at(q);
            if (k < 0) break;
            q += 2 + 2 * offset{k};
        }
        for (const offset o : path) closes[static_cast<std::size_t>(o - base)] = result ? 1 : 0;
        return result;
    }

    // Where the texts begin when the tag list ends at `p` after `count` tags.
    std::optional<offset> mark_after(std::size_t count, offset p) const {
        // One zero word for each tag slot not used: 3 tags leave tag_slots - 3 words, and at
        // tag_slots tags or a few more none are left. The count is taken as a signed 16-bit word,
        // so 32768 tags count as -32768 and the fill grows by 65536 bytes.
        const offset fill = std::max<offset>(0, 2 * format::tag_slots - 2 * offset{static_cast<word>(count)});
        const offset texts = p + fill + static_cast<offset>(text_mark.size());
        // The size has to be tested first, since neither zeros() nor the comparison below checks
        // bounds.
        if (texts > d.size || !d.zeros(p, fill)) return std::nullopt;
        if (!std::equal(text_mark.begin(), text_mark.end(), d.file.begin() + p + fill)) return std::nullopt;
        return texts;
    }
};

void read_tag(decoder& d, const std::string& raw, std::size_t k) {
    const std::string where = "tag " + number(static_cast<offset>(k));
    std::string tag;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        // Only kept characters count towards the limit. Of 260 plain ones, 0 to 253 are kept and
        // one loss names 254 to 259; a tag of exactly 254 never gets here.
        if (static_cast<offset>(tag.size()) == tag_length_limit) {
            d.lose(where + " characters " + number(static_cast<offset>(i)) + " to " +
                   number(static_cast<offset>(raw.size()) - 1) + ": a tag holds at most " +
                   number(tag_length_limit));
            break;
        }
        if (c == '\n' || c == 13 || c == 26)  // a newline ends the line; 13 and 26 no source keeps
            d.lose(where + " character " + number(static_cast<offset>(i)) + " (code " + number(c) + ")");
        else
            tag.push_back(static_cast<char>(c));
    }
    d.out.content.tags.push_back(std::move(tag));
}

void read_texts(decoder& d, offset q, bool exact) {
    auto& texts = d.out.content.texts;
    const std::size_t losses_before = d.out.losses.size();
    for (offset id = 1;; ++id) {
        // An empty text is a zero word as well. With an exact ending the section therefore stops
        // at its known place; otherwise the first zero word ends it, and so does the end of the
        // file, where at() gives 0.
        if (exact ? q == d.size - closing_size : d.at(q) == 0) break;
        const auto where = [id] { return "text " + number(id); };
        if (!d.reaches(q + 2, where)) break;
        const word k = d.at(q);
        if (k < 0) {
            d.lose("everything from byte " + number(q) + ": " + where() + " has length " + number(k));
            d.ended = true;
            break;
        }
        if (!d.reaches(q + 2 + 2 * offset{k}, where)) break;
        texts.push_back({d.chars(q + 2, k), d.chars(q + 2 + k, k)});
        q += 2 + 2 * offset{k};
    }
    // The texts' own losses come before where the section ends.
    std::vector<std::string> ending(d.out.losses.begin() + static_cast<std::ptrdiff_t>(losses_before), d.out.losses.end());
    d.out.losses.resize(losses_before);
    // Works on all texts at once, because a text's flip_after can matter to the first character of
    // the next.
    const auto changes = fit_texts(texts);
    for (std::size_t j = 0; j < changes.size(); ++j)
        for (const auto& change : changes[j])
            d.lose("text " + number(static_cast<offset>(j + 1)) + " character " +
                   number(static_cast<offset>(change.character)) + " " + change.what);
    for (auto& loss : ending) d.lose(std::move(loss));
    if (d.ended) return;
    // An exact ending has already been shown to have its closing words, all zero, at the very end
    // of the file.
    if (!exact) {
        if (!d.reaches(q + closing_size, [] { return std::string("the text section's closing words"); })) return;
        if (!d.zeros(q, closing_size))
            d.lose("the text section's closing words from byte " + number(q) + " (not all zero)");
    }
    q += closing_size;
    if (q < d.size)
        d.lose(number(d.size - q) + " bytes from byte " + number(q) + " after the text section");
}

void read_tags_and_texts(decoder& d, offset p) {
    if (!d.reaches(p + 2, [] { return std::string("the tag section"); })) return;
    d.expect(p, format::tag_slots, [] { return std::string("tag section word 0"); });
    p += 2;
    tail_reader tail(d, p);
    std::vector<std::string> raw;
    struct ending {
        offset texts;
        std::size_t tags;
    };
    // `exact` is an ending whose texts close at the end of the file; `marked` is the first place
    // where just the fill and mark fit, kept in case no exact one turns up.
    std::optional<ending> exact, marked;
    std::optional<std::pair<offset, std::size_t>> first_empty;
    for (;;) {
        // Asked before each tag is read, and so also for an empty tag list.
        if (const auto texts = tail.mark_after(raw.size(), p)) {
            if (!marked) marked = ending{*texts, raw.size()};
            if (tail.texts_close(*texts)) {
                exact = ending{*texts, raw.size()};
                break;
            }
        }
        if (p + 2 > d.size) break;
        const word t = d.at(p);
        if (t < 0 || p + 2 + t > d.size) break;
        // Noted before the tag is added, so the count leaves the empty tag out.
        if (t == 0 && !first_empty) first_empty = {p, raw.size()};
        raw.push_back(d.chars(p + 2, t));
        p += 2 + t;
    }
    // Without an exact ending: the first place where fill and mark stand, else, as the viewer
    // does, the first empty tag and the first mark after it.
    offset texts = 0;
    if (exact || marked) {
        const ending e = exact ? *exact : *marked;
        // Drops the tags that were read past the chosen ending while looking for an exact one.
        raw.resize(e.tags);
        texts = e.texts;
    } else {
        const auto [end, count] = first_empty.value_or(std::pair{p, raw.size()});
        raw.resize(count);
        const auto found = std::search(d.file.begin() + end, d.file.end(), text_mark.begin(), text_mark.end());
        if (found == d.file.end()) {
            d.lose("everything from byte " + number(end) + ": no text section after the tags");
            d.ended = true;
        } else {
            texts = (found - d.file.begin()) + static_cast<offset>(text_mark.size());
            // `texts` lies behind the 4-byte mark, so the last byte in front of the mark is texts
            // - 5: with a mark at byte 100, texts is 104 and the range ends at 99.
            d.lose("tag section bytes " + number(end) + " to " + number(texts - 5) +
                   ": they fit no tag list");
        }
    }
    // Done even when no text section was found, so that the tags are still kept.
    for (std::size_t k = 0; k < raw.size(); ++k) read_tag(d, raw[k], k);
    if (!d.ended) read_texts(d, texts, exact.has_value());
}

}  // namespace

reading read_briefing(std::span<const std::uint8_t> file) {
    decoder d{file, static_cast<offset>(file.size()), {}};
    mission& m = d.out.content;
    if (d.size < format::file_head_size)
        throw unreadable_file("too short for a briefing file (" + number(d.size) + " bytes)");
    d.expect(0, format::file_head_word, [] { return std::string("file head word 0"); });
    // Unsigned here, so a file may hold up to 65535 objects.
    const auto count = static_cast<std::uint16_t>(d.at(2));
    const word sets = d.at(4);
    if (sets != 1 && sets != 2)
        throw unreadable_file("not a briefing file: its coordinate-set count is " + number(sets) +
                              ", not 1 or 2");
    m.coords_sets = sets;

    read_objects(d, count, sets);
    // The result is a member of d, which a plain return would copy; the move avoids that.
    if (d.ended) return std::move(d.out);

    const offset h = format::file_head_size +
                     offset{format::coordinate_size + format::object_record_size} * count +
                     (sets == 2 ? offset{format::coordinate_size} * count : 0);
    if (!d.reaches(h + format::header_block_size, [] { return std::string("the header block"); }))
        return std::move(d.out);
    for (int w = 0; w < format::header_block_words; ++w)
        if (!header_fields[static_cast<std::size_t>(w)])
            d.expect(h + 2 * w, format::header_template[static_cast<std::size_t>(w)],
                     [w] { return "header block word " + number(w); });
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        for (int c = 0; c < 3; ++c)
            m.settings[t][static_cast<std::size_t>(c)] = d.at(h + format::triple_offsets[t] + 2 * c);
    m.clock_period = d.at(h + format::header_clock_period);

    offset p = read_pages(d, h + format::header_block_size,
                          static_cast<std::uint16_t>(d.at(h + format::header_page_count)));
    // `ended` is tested first because p is no trailer position when read_pages stopped early.
    if (d.ended || !d.reaches(p + format::trailer_size, [] { return std::string("the trailer"); }))
        return std::move(d.out);
    m.minutes = d.at(p);
    d.expect(p + 2, 0, [] { return std::string("trailer word 1"); });
    d.expect(p + 4, 0, [] { return std::string("trailer word 2"); });
    m.map_style = d.at(p + 6);
    if (m.map_style != 0 && m.map_style != 1) {
        d.lose("map style code " + number(m.map_style));
        m.map_style = 1;  // the viewer shows every code but 0 as the surface
    }
    p += format::trailer_size;

    // Here the object count is taken as a signed word: 65535 objects count as -1. A result below
    // zero means no fill.
    const offset fill = std::max<offset>(0, offset{format::zero_fill_per_object} * static_cast<word>(count) +
                                                format::zero_fill_base);
    if (!d.reaches(p + fill, [] { return std::string("the zero fill"); })) return std::move(d.out);
    // A single loss covers the whole fill: with non-zero bytes at 4, 7 and 9 it names byte 4 and
    // adds "and 2 more". Places are counted from the start of the fill.
    const auto first = std::find_if(file.begin() + p, file.begin() + p + fill, [](std::uint8_t b) { return b != 0; });
    if (first != file.begin() + p + fill) {
        const auto others = std::count_if(first + 1, file.begin() + p + fill, [](std::uint8_t b) { return b != 0; });
        d.lose("zero fill byte " + number(first - (file.begin() + p)) + " (value " + number(*first) + ")" +
               (others ? " and " + number(others) + " more non-zero bytes" : ""));
    }
    read_tags_and_texts(d, p + fill);
    return std::move(d.out);
}

}  // namespace debrief

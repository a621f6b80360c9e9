#include "format/read_mission.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "format/byte_reader.h"
#include "format/source_rules.h"

namespace format {
namespace {

constexpr word unknown_type = *code_of(object_types, "UNKNOWN");

// What the assembler always writes in each word of an object record that holds no field.
struct record_word {
    bool constant = true;
    word value = 0;
};
constexpr auto record_constants = [] {
    std::array<record_word, object_record_size / 2> words{};
    for (const int field : {record_type, record_reaction, record_appearing, record_formation})
        words[static_cast<std::size_t>(field / 2)].constant = false;
    for (int w = record_name / 2; w < (record_cargo + name_field_size) / 2; ++w)
        words[static_cast<std::size_t>(w)].constant = false;
    for (const auto& c : object_record_constants) words[static_cast<std::size_t>(c.word_index)].value = c.value;
    return words;
}();

// The header block's words that hold a setting or a count rather than a constant.
constexpr auto header_fields = [] {
    std::array<bool, header_block_words> fields{};
    for (const int at : triple_offsets)
        for (int c = 0; c < 3; ++c) fields[static_cast<std::size_t>(at / 2 + c)] = true;
    fields[header_page_count / 2] = fields[header_clock_period / 2] = true;
    return fields;
}();

std::string number(std::int64_t n) { return std::to_string(n); }
std::string value_of(word w) { return "(value " + number(w) + ")"; }
std::string code_of_byte(std::uint8_t c) { return "(code " + number(c) + ")"; }
std::string from_byte(offset at) { return "everything from byte " + number(at); }

struct decoder {
    byte_reader file;
    offset size;
    reading_options options;
    mission_reading out;
    const loss_sink& early;
    const std::function<void(std::size_t)>& consumed;
    const work_runner& run_apart;
    offset released = 0;
    bool ended = false;       // the file ended inside a part: nothing after it is read
    bool holding = false;      // losses are kept in `out`, for the texts' changes to go before them

    word at(offset o) const { return file.word_at(o); }
    std::string chars(offset from, offset count) const { return std::string(file.view(from, count)); }
    void lose(std::string where, std::string what, std::string detail = {}) {
        loss l{std::move(where), std::move(what), std::move(detail)};
        if (early && !holding)
            early(l);
        else
            out.losses.push_back(std::move(l));
    }
    // Names are made only for a loss: `where` gives the place as text.
    template <typename place>
    void expect(offset o, word value, place where) {
        if (at(o) != value) lose(where(), value_of(at(o)));
    }
    // Nothing before `at` is read again: the caller hears of it a megabyte at a time.
    void done_before(offset at) {
        if (consumed && at >= released + (1 << 20)) consumed(static_cast<std::size_t>(released = at));
    }
    // Whether the file reaches `to`; when it does not, says where it ends and stops reading.
    template <typename place>
    bool reaches(offset to, place inside) {
        if (to <= size) return true;
        lose(from_byte(size), "", "the file ends inside " + inside());
        ended = true;
        return false;
    }
};

// A name or cargo field: its characters up to the first zero byte, zero bytes after them.
template <typename place>
std::string read_field(decoder& d, offset at, place where) {
    std::string chars;
    int k = 0;
    for (; k < name_field_size && d.file.byte(at + k) != 0; ++k) {
        const auto c = d.file.byte(at + k);
        if (c >= 32 && c <= 126)
            chars.push_back(static_cast<char>(c));
        else
            d.lose(where(), "character " + number(k) + " " + code_of_byte(c));
    }
    for (; k < name_field_size; ++k)
        if (d.file.byte(at + k) != 0)
            d.lose(where(), "byte " + number(k) + " " + code_of_byte(d.file.byte(at + k)) + " after its end");
    return chars;
}

// A code the source cannot name becomes the code whose label the viewer shows for it.
template <std::size_t n>
word known_code(decoder& d, word code, const std::array<type_entry, n>&, word otherwise,
                const std::string& where, const char* what) {
    if (static_cast<std::uint16_t>(code) < n) return code;
    d.lose(where, std::string(what) + " code " + number(code));
    const int low = code & 0xFF;
    return low < static_cast<int>(n) ? static_cast<word>(low) : otherwise;
}

void read_objects(decoder& d, std::uint16_t count, word sets) {
    const offset records = object_records_at(count, sets);
    if (!d.reaches(records, [] { return std::string("the coordinate table"); })) return;
    for (offset i = 0; i < count; ++i) {
        const offset r = object_record_at(count, sets, i);
        const auto where = [i] { return "object " + number(i); };
        if (!d.reaches(r + object_record_size, where)) return;
        object& o = d.out.content.objects.emplace_back();
        for (int c = 0; c < 3; ++c) {
            o.coords0[static_cast<std::size_t>(c)] = d.at(coordinate_at(count, 0, i, c));
            if (sets == 2) o.coords1[static_cast<std::size_t>(c)] = d.at(coordinate_at(count, 1, i, c));
        }
        o.type = d.at(r + record_type);
        if (static_cast<std::uint16_t>(o.type) >= object_types.size())
            o.type = known_code(d, o.type, object_types, unknown_type, where(), "type");
        o.reaction = d.at(r + record_reaction);
        if (static_cast<std::uint16_t>(o.reaction) >= reactions.size())
            o.reaction = known_code(d, o.reaction, reactions, 0, where(), "reaction");
        o.appearing = d.at(r + record_appearing);
        o.formation = d.at(r + record_formation);
        o.name = read_field(d, r + record_name, [&] { return where() + " name"; });
        o.cargo = read_field(d, r + record_cargo, [&] { return where() + " cargo"; });
        for (std::size_t w = 0; w < record_constants.size(); ++w)
            if (record_constants[w].constant)
                d.expect(r + 2 * static_cast<offset>(w), record_constants[w].value,
                         [&] { return where() + " record word " + number(static_cast<offset>(w)); });
    }
}

void read_commands(decoder& d, page& into, offset begin, offset end, const std::string& where) {
    for (offset q = begin; q < end;) {
        const auto at_word = [&] { return where + " word " + number((q - begin) / 2); };
        if (q + command_head_size > end) {
            d.lose(at_word(), "", "a word after the last command");
            return;
        }
        const word op = d.at(q + 2);
        const auto* entry = command_by_op(op);
        if (!entry && d.options.keep_every_command) {
            into.commands.push_back({d.at(q), op, {}});
            return;
        }
        if (!entry) {
            d.lose(at_word(), "op " + number(op),
                   "an unknown command, and the " + number((end - q) / 2 - 2) + " words after it");
            return;
        }
        const offset next = q + 2 * offset{command_words(entry->arguments)};
        if (next > end) {
            d.lose(at_word(), "op " + number(op), "a command running past the page's length");
            return;
        }
        if (entry->keyword.empty() && !d.options.keep_every_command) {
            d.lose(at_word(), "op " + number(op), "a command no source can give");
        } else {
            command& c = into.commands.emplace_back();
            c.time = d.at(q);
            c.op = op;
            for (int a = 0; a < entry->arguments; ++a)
                c.arguments[static_cast<std::size_t>(a)] = d.at(q + command_head_size + 2 * a);
        }
        q = next;
    }
}

// The pages as the assembler writes them: a first page always (a default one when the mission
// has none), every later page opening with a word 1. Returns where the trailer begins.
offset read_pages(decoder& d, offset p, std::uint16_t declared) {
    const offset blocks = std::max<offset>(declared, 1);
    for (offset k = 0; k < blocks; ++k) {
        const bool first = k == 0;
        const std::string where = "page " + number(k + 1);
        const offset head = page_head_size(first);
        if (!d.reaches(p + head, [&] { return where; })) return p;
        if (!first) d.expect(p, later_page_opening, [&] { return where + " head word 0"; });
        const offset length_at = p + page_length_in_head(first);
        const auto length = static_cast<std::uint16_t>(d.at(length_at));
        page read;
        read.view_coord_set = d.at(length_at + view_after_length);
        const offset closing_at = p + head - 2;
        d.expect(closing_at, first ? first_page_closing : later_page_closing,
                 [&] { return where + " head word " + number((closing_at - p) / 2); });
        const offset end = p + head + 2 * offset{length};
        if (!d.reaches(end, [&] { return where; })) return p;
        read_commands(d, read, p + head, end, where);
        p = end;
        if (declared == 0) {
            if (length == 0 && read.view_coord_set == 0) break;  // the default page
            d.lose("header block word " + number(header_page_count / 2), value_of(0),
                   "the page is kept, so the source counts 1 page");
        }
        d.out.content.pages.push_back(std::move(read));
    }
    return p;
}

// Whether a source can give these characters as a tag, or a text of these characters and
// highlight bytes (as far as that can be told of one text alone).
bool tag_expressible(std::string_view chars) {
    return chars.size() <= tag_limit && std::none_of(chars.begin(), chars.end(), [](char c) {
               return c == '\n' || dropped_from_source(static_cast<unsigned char>(c));
           });
}
// The highlight before a text is known only for the first: the others are taken as the state
// that asks nothing of their first character.
bool text_expressible(std::string_view chars, std::string_view highlight) {
    return carriable(chars, highlight, !highlight.empty() && highlight[0] == 0);
}

// Tags, then their zero fill, then the text section's mark; the text section closes with 16
// zero words at the end of the file. Empty tags and texts are zero words too, so the tag list
// ends at a place where the fill and mark stand and the texts after them close exactly.
struct tail_reader {
    decoder& d;
    // Whether the texts from here close at the end, and whether a source can give them all.
    struct closing {
        bool closes, expressible;
    };
    std::unordered_map<offset, closing> memo;
    bool closing_zero;

    tail_reader(decoder& of)
        : d(of), closing_zero(d.size >= text_closing_size && d.file.zeros(d.size - text_closing_size, text_closing_size)) {}

    // For the texts that begin at `q`.
    closing texts_close(offset q) {
        closing result = texts_close_from(q);
        // The first text starts with no highlighting.
        if (result.expressible && q < d.size - text_closing_size) {
            const auto first = text_at(d.file.bytes, q);
            result.expressible = carriable(first.chars, first.highlight, false);
        }
        return result;
    }

    // For any text from `q` on, the texts before it left aside.
    closing texts_close_from(offset q) {
        std::vector<offset> path;
        closing result{false, false};
        for (;;) {
            if (q == d.size - text_closing_size) {
                result = {closing_zero, true};
                break;
            }
            if (q > d.size - text_closing_size) break;
            if (const auto known = memo.find(q); known != memo.end()) {
                result = known->second;
                break;
            }
            path.push_back(q);
            const word k = d.at(q);
            if (k < 0) break;
            q += 2 + 2 * offset{k};
        }
        // Each text judged apart (most of a file: in parts, on threads where the caller has
        // them), then, back from the end of the walk, each joins what follows it.
        std::vector<std::uint8_t> expressible(path.size());
        const std::size_t parts = (path.size() + texts_per_part - 1) / texts_per_part;
        const auto judge = [&](std::size_t part) {
            for (std::size_t i = part * texts_per_part; i < std::min(path.size(), (part + 1) * texts_per_part); ++i) {
                const offset k = d.at(path[i]);
                expressible[i] = text_expressible(d.file.view(path[i] + 2, k), d.file.view(path[i] + 2 + k, k));
            }
        };
        if (d.run_apart && parts > 1)
            d.run_apart(parts, judge);
        else
            for (std::size_t part = 0; part < parts; ++part) judge(part);
        memo.reserve(memo.size() + path.size());
        for (std::size_t i = path.size(); i-- > 0;) {
            result.expressible = result.expressible && expressible[i] != 0;
            memo[path[i]] = result;
        }
        return result;
    }
    static constexpr std::size_t texts_per_part = 256;

    // The first byte at or after `p` that is not zero (or the end). The tag walk only moves
    // forward, so every byte is looked at once however long the fills it asks about.
    offset nonzero = -1;
    offset next_nonzero(offset p) {
        if (nonzero >= p) return nonzero;
        const auto rest = d.file.view(p, d.size - p);
        nonzero = p + (std::find_if(rest.begin(), rest.end(), [](char c) { return c != 0; }) - rest.begin());
        return nonzero;
    }

    // Where the texts begin when the tag list ends at `p` after `count` tags. The writer counts
    // tags in a word: past 32767 the count is negative and the fill is long.
    std::optional<offset> mark_after(std::size_t count, offset p) {
        const offset fill = std::max<offset>(0, tag_fill_size(static_cast<word>(count)));
        const offset texts = p + fill + static_cast<offset>(text_mark.size());
        if (texts > d.size || next_nonzero(p) < p + fill) return std::nullopt;
        const auto mark = d.file.view(p + fill, static_cast<offset>(text_mark.size()));
        if (!std::equal(text_mark.begin(), text_mark.end(), mark.begin(),
                        [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
            return std::nullopt;
        return texts;
    }
};

void read_tag(decoder& d, std::string_view raw, std::size_t k) {
    const std::string where = "tag " + number(static_cast<offset>(k));
    std::string tag;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (tag.size() == tag_limit) {
            d.lose(where, "characters " + number(static_cast<offset>(i)) + " to " + number(static_cast<offset>(raw.size()) - 1),
                   "a tag holds at most " + number(static_cast<offset>(tag_limit)));
            break;
        }
        if (c == '\n' || dropped_from_source(c))  // a newline ends the line
            d.lose(where, "character " + number(static_cast<offset>(i)) + " " + code_of_byte(c));
        else
            tag.push_back(static_cast<char>(c));
    }
    d.out.content.tags.push_back(std::move(tag));
}

void read_texts(decoder& d, offset q, bool exact) {
    auto& texts = d.out.content.texts;
    d.holding = true;
    for (offset id = 1;; ++id) {
        if (exact ? q == d.size - text_closing_size : d.at(q) == 0) break;
        const auto where = [id] { return "text " + number(id); };
        if (!d.reaches(q + 2, where)) break;
        const word k = d.at(q);
        if (k < 0) {
            d.lose(from_byte(q), "", where() + " has length " + number(k));
            d.ended = true;
            break;
        }
        if (!d.reaches(q + 2 + 2 * offset{k}, where)) break;
        if (d.options.texts_left_in_file) {
            d.out.text_places.push_back(q);
            q += 2 + 2 * offset{k};
            continue;
        }
        texts.push_back({d.chars(q + 2, k), d.chars(q + 2 + k, k)});
        q += 2 + 2 * offset{k};
        d.done_before(q);
    }
    if (d.ended) return;
    if (!exact) {
        if (!d.reaches(q + text_closing_size, [] { return std::string("the text section's closing words"); })) return;
        if (!d.file.zeros(q, text_closing_size))
            d.lose("the text section's closing words from byte " + number(q), "(not all zero)");
    }
    q += text_closing_size;
    if (q < d.size) d.lose(number(d.size - q) + " bytes from byte " + number(q), "after the text section");
}

void read_tags_and_texts(decoder& d, offset p) {
    if (!d.reaches(p + tag_section_head, [] { return std::string("the tag section"); })) return;
    d.expect(p, tag_slots, [] { return std::string("tag section word 0"); });
    p += tag_section_head;
    const offset first_tag = p;
    tail_reader tail(d);
    std::size_t count = 0;  // tags walked; they stand one after another from first_tag
    struct ending {
        offset texts;
        std::size_t tags;
    };
    std::optional<ending> exact, marked;
    std::optional<std::pair<offset, std::size_t>> first_empty;
    // Where several endings close exactly (a tag past the 32 slots may hold the mark, and zero
    // bytes after it read as texts), the first of them that a source can give is the one its
    // source gave: debrief's source then comes back as it was.
    bool tags_expressible = true;  // every tag walked so far
    for (;;) {
        if (const auto texts = tail.mark_after(count, p)) {
            if (!marked) marked = ending{*texts, count};
            if (const auto closing = tail.texts_close(*texts); closing.closes) {
                if (!exact || (tags_expressible && closing.expressible)) exact = ending{*texts, count};
                if (tags_expressible && closing.expressible) break;
            }
        }
        if (exact && !tags_expressible) break;
        if (p + 2 > d.size) break;
        const word t = d.at(p);
        if (t < 0 || p + 2 + t > d.size) break;
        if (t == 0 && !first_empty) first_empty = {p, count};
        tags_expressible = tags_expressible && tag_expressible(d.file.view(p + 2, t));
        ++count;
        p += 2 + t;
    }
    // Without an exact ending: the first place where fill and mark stand, else, as the viewer
    // does, the first empty tag and the first mark after it.
    offset texts = 0;
    if (exact || marked) {
        const ending e = exact ? *exact : *marked;
        count = e.tags;
        texts = e.texts;
    } else {
        const auto [end, kept] = first_empty.value_or(std::pair{p, count});
        count = kept;
        const offset found = d.file.find(end, text_mark);
        if (found < 0) {
            d.lose(from_byte(end), "", "no text section after the tags");
            d.ended = true;
        } else {
            texts = found + static_cast<offset>(text_mark.size());
            d.lose("tag section bytes " + number(end) + " to " + number(found - 1), "", "they fit no tag list");
        }
    }
    d.out.content.tags.reserve(count);
    p = first_tag;
    for (std::size_t k = 0; k < count; ++k) {
        const word t = d.at(p);
        read_tag(d, d.file.view(p + 2, t), k);
        p += 2 + t;
    }
    if (!d.ended) read_texts(d, texts, exact.has_value());
}

}  // namespace

text_bytes text_at(std::span<const std::uint8_t> file, offset place) {
    const byte_reader in{file};
    const offset k = in.word_at(place);
    return {in.view(place + 2, k), in.view(place + 2 + k, k)};
}

std::string describe(const loss& l) {
    std::string text = l.where;
    if (!l.what.empty()) text += " " + l.what;
    if (!l.detail.empty()) text += ": " + l.detail;
    return text;
}

mission_reading read_mission(std::span<const std::uint8_t> bytes, reading_options options, const loss_sink& early,
                             const std::function<void(std::size_t)>& consumed, const work_runner& run_apart) {
    decoder d{{bytes}, static_cast<offset>(bytes.size()), options, {}, early, consumed, run_apart};
    mission& m = d.out.content;
    if (d.size < file_head_size)
        throw unreadable_file("too short for a briefing file (" + number(d.size) + " bytes)");
    const auto count = static_cast<std::uint16_t>(d.at(head_object_count));
    const word sets = d.at(head_coordinate_sets);
    if (sets != 1 && sets != 2)
        throw unreadable_file("not a briefing file: its coordinate-set count is " + number(sets) + ", not 1 or 2");
    d.expect(0, file_head_word, [] { return std::string("file head word 0"); });
    m.coords_sets = sets;
    m.counts.objects = static_cast<word>(count);

    read_objects(d, count, sets);
    d.done_before(header_block_at(count, sets));
    if (d.ended) return std::move(d.out);

    const offset h = header_block_at(count, sets);
    if (!d.reaches(h + header_block_size, [] { return std::string("the header block"); })) return std::move(d.out);
    for (int w = 0; w < header_block_words; ++w)
        if (!header_fields[static_cast<std::size_t>(w)])
            d.expect(h + 2 * w, header_template[static_cast<std::size_t>(w)],
                     [w] { return "header block word " + number(w); });
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        for (int c = 0; c < 3; ++c) m.settings[t][static_cast<std::size_t>(c)] = d.at(h + triple_offsets[t] + 2 * c);
    m.clock_period = d.at(h + header_clock_period);
    m.counts.pages = d.at(h + header_page_count);

    offset p = read_pages(d, first_page_at(h), static_cast<std::uint16_t>(m.counts.pages));
    d.done_before(p);
    if (d.ended || !d.reaches(p + trailer_size, [] { return std::string("the trailer"); })) return std::move(d.out);
    m.minutes = d.at(p + trailer_minutes);
    d.expect(p + 2, 0, [] { return std::string("trailer word 1"); });
    d.expect(p + 4, 0, [] { return std::string("trailer word 2"); });
    m.map_style = d.at(p + trailer_map_style);
    if (m.map_style != 0 && m.map_style != 1) {
        d.lose("map style", "code " + number(m.map_style));
        m.map_style = 1;  // the viewer shows every code but 0 as the surface
    }
    p += trailer_size;

    const offset fill = std::max<offset>(0, zero_fill_size(static_cast<word>(count)));
    if (!d.reaches(p + fill, [] { return std::string("the zero fill"); })) return std::move(d.out);
    const auto zone = d.file.view(p, fill);
    const auto first = std::find_if(zone.begin(), zone.end(), [](char b) { return b != 0; });
    if (first != zone.end()) {
        const auto others = std::count_if(first + 1, zone.end(), [](char b) { return b != 0; });
        d.lose("zero fill byte " + number(first - zone.begin()),
               value_of(static_cast<std::uint8_t>(*first)) +
                   (others ? " and " + number(others) + " more non-zero bytes" : ""));
    }
    read_tags_and_texts(d, p + fill);
    m.counts.tags = static_cast<word>(m.tags.size());
    m.texts_left.count = d.out.text_places.size();
    m.counts.texts = static_cast<word>(text_count(m));
    return std::move(d.out);
}

}  // namespace format

// Every input twice: as a source (assembled, turned back into source, assembled again: the
// same bytes or abort) and as a briefing file (its source must assemble, to the same bytes when
// no loss is reported, and to a file that itself comes back exactly when losses are).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "assemble.h"
#include "debrief.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::optional<bytes> assembled(std::string_view source) {
    std::ostream nowhere(nullptr);
    try {
        return assembler::assemble(source, nowhere);
    } catch (const assembler::assembly_error&) {
        return std::nullopt;
    }
}

// The source of `file` assembles back to it exactly.
void require_exact(const bytes& file) {
    const auto back = debrief::decompile(file);
    if (!back.losses.empty()) std::abort();
    const auto again = assembled(back.source);
    if (!again || *again != file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (const auto file = assembled({reinterpret_cast<const char*>(data), size})) require_exact(*file);

    debrief::decompiled back;
    try {
        back = debrief::decompile(input);
    } catch (const debrief::unreadable_file&) {
        return 0;
    }
    const auto again = assembled(back.source);
    if (!again) std::abort();
    if (back.losses.empty()) {
        if (!std::equal(again->begin(), again->end(), input.begin(), input.end())) std::abort();
    } else {
        require_exact(*again);
    }
    return 0;
}

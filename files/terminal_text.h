// Text bound for a terminal: a byte the terminal would act on (Escape starting a sequence that
// sets the title or clears the screen, say) shown as `cat -v` and `less` show it, so that what a
// mission holds is seen, never obeyed. Written to a file or a pipe, text stays as it is; the
// programs' mains choose.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace files {

// Shows the controls of text that comes in pieces: a control byte (but the line end and the
// tab) as ^@ to ^_, DEL as ^?, a C1 control (U+0080 to U+009F, or such a byte that is no part of
// UTF-8) as M-^@ to M-^_; every other byte as it is. A UTF-8 character cut by the end of a
// piece waits for the next.
class terminal_text {
public:
    std::string visible(std::string_view piece);
    // What waited at the end of the last piece.
    std::string rest();

private:
    std::string held_;
};

// A stream buffer that writes what it is given to `to`, its controls shown as terminal_text shows
// them. A flush keeps back a character cut short, which the next write completes.
class terminal_buffer : public std::streambuf {
public:
    explicit terminal_buffer(std::streambuf* to) : to_(to) {}
    // Writes what waited for the rest of its character.
    ~terminal_buffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    std::streambuf* to_;
    terminal_text text_;
};

}  // namespace files

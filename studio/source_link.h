// Where the studio's source stands and where its edits go: the file on disk, or an editor's
// document that the language server holds. Either way an edit puts new bytes in place of those
// the page was shown, and only while the source still holds them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace studio {

// 200 when the edit stands and is shown; else the status to answer and the line saying why.
struct replaced {
    int status = 200;
    std::string why;
};

// What a click in the page names, to be shown in the editor: a command of a page (from 1, its
// index from 0), an object or a tag (from 0).
struct shown_thing {
    enum class kind { command, object, tag } what;
    long page = 0, number = 0;
};

class source_link {
public:
    virtual ~source_link() = default;
    // Puts `bytes` in place of `expected`, the source the page was shown, and calls `done` once
    // the studio shows the edit, or with why it does not stand (`why_not`, when the source no
    // longer holds `expected`, if the link has no words of its own for it): before it returns
    // (the file), or later from a thread of the link's (an editor, whose answer the caller does
    // not wait for). One edit at a time: the next once `done` was called.
    virtual void replace(const std::string& bytes, const std::string& expected, std::string_view why_not,
                         std::function<void(replaced)> done) = 0;
    // Asks the editor to show where `thing` stands in the source; false when no editor follows.
    virtual bool reveal(const shown_thing& thing) = 0;
};

}  // namespace studio

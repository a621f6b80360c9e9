// Where the studio's source stands and where its edits go: the file on disk, or an editor's
// document that the language server holds. Either way an edit puts new bytes in place of those
// the page was shown, and only while the source still holds them.
#pragma once

#include <string>

namespace studio {

// 200 when the edit stands and is shown; else the status to answer and the line saying why.
struct replaced {
    int status = 200;
    std::string why;
};

class source_link {
public:
    virtual ~source_link() = default;
    // Puts `bytes` in place of `expected`, the source the page was shown; returns once the studio
    // shows the edit, or with why it does not stand.
    virtual replaced replace(const std::string& bytes, const std::string& expected) = 0;
};

}  // namespace studio

// The studio the language server opens on a document the editor holds: the same server as
// briefplay --serve, with its admission rules, playing the document as it stands, unsaved, and
// sending each edit made in the page to the editor as workspace/applyEdit, so that it lands in
// the editor's buffer, whose undo takes it back. Nothing is written to disk.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "studio/session.h"
#include "studio/source_link.h"

namespace studio {
class connections;
}  // namespace studio

namespace lsp {

class studio_link final : public studio::source_link {
public:
    // Listens at once, on a free port; throws std::runtime_error when it cannot. `wake` is
    // called from the studio's threads once messages for the editor wait in `outgoing`. The
    // page is named for the document `uri` names, the first one shown.
    studio_link(std::function<void()> wake, const std::string& uri);
    ~studio_link() override;
    studio_link(const studio_link&) = delete;
    studio_link& operator=(const studio_link&) = delete;

    // "http://127.0.0.1:PORT/?token=TOKEN"
    const std::string& address() const { return address_; }
    // The document shown, as the editor holds it now; from the server's thread, at each change.
    void show(const std::string& uri, const std::string& text, long version);
    bool shows(const std::string& uri) const;
    std::string shown_uri() const;
    // A request for the editor, whose answer is dropped.
    void ask_editor(const std::string& method, nlohmann::json params);
    // The messages for the editor made since the last call.
    std::vector<std::string> outgoing();
    // A response from the editor: true when it answers a request of ours.
    bool answered(const nlohmann::json& response);

    // The edit goes to the editor at once; a thread of the link's waits for its answer.
    void replace(const std::string& bytes, const std::string& expected, std::string_view why_not,
                 std::function<void(studio::replaced)> done) override;
    // Queues what the page names for the server's thread, which shows it in the editor.
    bool reveal(const studio::shown_thing& thing) override;
    // What the page named since the last call.
    std::vector<studio::shown_thing> revealed();
    // Where the editor's cursor points, for the pages (JSON).
    void point(std::string where) { session_.shown.point(std::move(where)); }

private:
    struct held {
        std::string uri;
        std::string text;
        long version = 0;
    };
    // An edit sent to the editor: our request's id, the text it makes, who is told the outcome.
    struct sent_edit {
        std::string id;
        std::string bytes;
        std::function<void(studio::replaced)> done;
    };

    std::function<void()> wake_;
    studio::session session_;
    std::unique_ptr<studio::connections> connections_;
    std::string address_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a new text to play, one shown, an edit sent, an answer, the end
    held latest_;          // as the editor holds it
    bool to_play_ = false;
    std::string shown_;    // the text shown last
    long next_id_ = 0;
    std::vector<std::string> outbox_;
    std::vector<studio::shown_thing> revealed_;
    std::map<std::string, std::optional<nlohmann::json>> awaited_;  // our requests' ids, and their answers once in
    std::optional<sent_edit> sent_;  // until its outcome is told
    bool stopping_ = false;

    std::thread serving_, playing_, answering_;

    void play();
    // Waits for the editor's answer to each edit sent, then for the edit to be shown.
    void answer_edits();
    studio::replaced outcome_of(const sent_edit& e, std::unique_lock<std::mutex>& hold);
    // Queues a request for the editor, under the lock: its id.
    std::string request(const std::string& method, nlohmann::json params, bool awaited);
};

}  // namespace lsp

/*
 * Keeps the analysis of a document's text behind a shared future and converts between offsets in
 * the source as read and the editor's positions. start() copies the text, asks the analysis under
 * way to stop, then makes the new one here or on a detached thread; current() waits for the result
 * and ready() only polls it. Successive analyses are chained through `ended`, so one begins after
 * the one before has finished.
 */
#include "lsp/client_numbers.h"
#include "lsp/open_document.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace lsp {

analysis_ptr analyse(std::shared_ptr<const std::string> text, std::stop_token stop) {
    return std::make_shared<const analysis>(std::move(text), std::move(stop));
}

const analysis& open_document::current() {
    // The largest size_t as the threshold keeps the work on this thread, so `analysed` is set when
    // start returns.
    if (!analysed.valid()) start(analyse, static_cast<std::size_t>(-1), {}, {});
    // get() blocks until the result is in and rethrows what the analysis threw. The reference
    // stays good while `analysed` or another holder keeps that result.
    return *analysed.get();
}

void open_document::use(analysis_ptr made) {
    std::promise<analysis_ptr> promise;
    promise.set_value(std::move(made));
    analysed = promise.get_future().share();
}

void open_document::start(const analyser& how, std::size_t background_from, const std::function<void()>& done,
                          const analysis_turns& turns) {
    // The analysis reads its own copy, so the text can be edited while a thread is still at work.
    auto snapshot = std::make_shared<const std::string>(text.text());
    superseding.request_stop();  // the analysis under way, if any, stops at its next check
    const std::shared_future<void> before = std::exchange(ended, {});
    if (snapshot->size() < background_from || !turns) {
        if (before.valid()) before.wait();
        use(how(std::move(snapshot), {}));
        return;
    }
    // A stop once requested cannot be withdrawn, so each threaded analysis needs a new source.
    superseding = std::stop_source();
    auto promise = std::make_shared<std::promise<analysis_ptr>>();
    auto end = std::make_shared<std::promise<void>>();
    analysed = promise->get_future().share();
    ended = end->get_future().share();
    const auto work = [promise, end, how, snapshot, before, turns, stop = superseding.get_token()] {
        // The wait comes before the turn is taken, so a thread held up by its predecessor does not
        // use up a turn.
        if (before.valid()) before.wait();
        bool made = false;
        if (!stop.stop_requested()) {
            turns->acquire();
            try {
                promise->set_value(how(snapshot, stop));
                made = true;
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
            turns->release();
        }
        // The end is told after the turn is given back, whether the analysis was made, threw or
        // was stopped before it began; the next one waits on this.
        end->set_value();
        return made;
    };
    try {
        // Detached: a document changed again leaves its old analysis to stop unheard.
        std::thread([work, done] {
            if (work() && done) done();
        }).detach();
    } catch (const std::system_error&) {
        work();  // no thread to be had: here, then
    }
}

bool open_document::ready() const {
    return analysed.valid() && analysed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

json open_document::range(std::size_t at, std::size_t length) {
    const analysis& a = current();
    const std::size_t from = a.to_document_after(at);
    // The end is one past the place of the last byte: for at 10 and length 3, byte 12 is converted
    // and 1 added. A zero length is taken apart because length - 1 would wrap, and gives an empty
    // range.
    const std::size_t to = length == 0 ? from : a.to_document(at + length - 1) + 1;
    return {{"start", to_json(text.position_of(from))}, {"end", to_json(text.position_of(to))}};
}

json open_document::location(std::size_t at, std::size_t length) { return {{"uri", uri}, {"range", range(at, length)}}; }

std::size_t open_document::source_offset(const json& p) { return current().from_document(text.offset_of(position_from(p))); }

json to_json(position p) { return {{"line", p.line}, {"character", p.character}}; }

json edits_between(const document& text, std::string_view now) {
    json edits = json::array();
    for (const text_edit& e : text.edits_to(now))
        edits.push_back({{"range", {{"start", to_json(e.range.start)}, {"end", to_json(e.range.end)}}}, {"newText", e.text}});
    return edits;
}

position position_from(const json& p) {
    return {static_cast<std::size_t>(whole_number(p.at("line"), "line", 0)),
            static_cast<std::size_t>(whole_number(p.at("character"), "character", 0))};
}

}  // namespace lsp

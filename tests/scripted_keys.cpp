/*
 * Hands out the scripted keys in order; the read that throws leaves reads_ unchanged.
 */
#include "tests/scripted_keys.h"

namespace viewer {

console::key_code scripted_keys::read_key(const console::screen& s) {
    if (keep_screens_) screens_.push_back(s);
    if (reads_ == keys_.size()) throw script_ended();
    return keys_[reads_++];
}

}  // namespace viewer

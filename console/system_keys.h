// The keys without a character as a terminal backend's system names them, each with its PC
// code: a table per backend, looked up alike.
#pragma once

#include <optional>
#include <span>

#include "console/keys.h"

namespace console {

struct system_key {
    int name;
    key_code code;
};

std::optional<key_code> key_in(std::span<const system_key> table, int name);

}  // namespace console

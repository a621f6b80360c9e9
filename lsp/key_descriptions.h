// The keys of the source, from the assembler's own tables, looked up by name.
#pragma once

#include <string_view>
#include <vector>

#include "assembler/sections.h"

namespace lsp {

const std::vector<assembler::block_description>& source_blocks();
// The key's description, from the first block that has it, or nullptr.
const assembler::key_description* describe_key(std::string_view key);

}  // namespace lsp

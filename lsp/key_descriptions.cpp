/*
 * Keeps the assembler's block descriptions in a function static, so that the pointers its linear
 * key search returns stay valid.
 */
#include "lsp/key_descriptions.h"

namespace lsp {

const std::vector<assembler::block_description>& source_blocks() {
    static const auto blocks = assembler::blocks();
    return blocks;
}

const assembler::key_description* describe_key(std::string_view key) {
    for (const auto& b : source_blocks())
        for (const auto& k : b.keys)
            if (k.key == key) return &k;
    return nullptr;
}

}  // namespace lsp

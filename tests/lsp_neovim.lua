-- Neovim's own client attached to drevolt-lsp on a source through the snippet shipped in
-- editors/: the diagnostics it shows, a hover and a go-to-definition it receives. Run
-- headless; quits with status 1 on the first failure.
local source = os.getenv("SOURCE")

local function fail(message)
  io.stderr:write("FAIL: " .. message .. "\n")
  vim.cmd("cquit 1")
end

local function expect(found, what)
  if not found then fail(what) end
end

vim.g.drevolt_lsp = os.getenv("DREVOLT_LSP")
vim.cmd("source " .. vim.fn.fnameescape(os.getenv("SNIPPET")))
vim.cmd("edit " .. vim.fn.fnameescape(source))
local buffer = vim.api.nvim_get_current_buf()
expect(vim.bo[buffer].filetype == "briefing", "the snippet did not make the file a briefing source")
local clients = vim.lsp.get_clients or vim.lsp.get_active_clients
expect(vim.wait(10000, function() return #clients({ bufnr = buffer }) > 0 end, 20), "no client attached")
local client = clients({ bufnr = buffer })[1]

-- The diagnostics as the editor keeps them for the buffer.
expect(vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20), "no diagnostics arrived")
local shown = vim.diagnostic.get(buffer)
expect(#shown == 1, "expected 1 diagnostic, got " .. #shown)
expect(shown[1].message:find("b_id boxes object 7, but the mission has 2 objects", 1, true), "message: " .. shown[1].message)
expect(shown[1].lnum == 18 and shown[1].col == 0 and shown[1].severity == vim.diagnostic.severity.WARN,
  "diagnostic at " .. shown[1].lnum .. ":" .. shown[1].col)

-- Line 18 (from 0) is "a_id=40 😀 1": the client counts the object number's column in UTF-16
-- units, 11, from the buffer's bytes.
local line = vim.api.nvim_buf_get_lines(buffer, 17, 18, true)[1]
local _, column = vim.str_utfindex(line, #line - 1)
expect(column == 11, "the client counts column " .. tostring(column))
local at = { textDocument = vim.lsp.util.make_text_document_params(buffer), position = { line = 17, character = column } }

local hover = client.request_sync("textDocument/hover", at, 10000, buffer)
expect(hover and hover.result, "no hover")
expect(hover.result.contents.value:find("object 1: Convoy", 1, true), "hover: " .. vim.inspect(hover.result))

local definition = client.request_sync("textDocument/definition", at, 10000, buffer)
expect(definition and definition.result, "no definition")
local target = definition.result.range and definition.result or definition.result[1]
expect(target.range.start.line == 8, "definition at line " .. target.range.start.line)

client.stop()
vim.wait(5000, function() return client.is_stopped() end, 20)
vim.cmd("qall!")

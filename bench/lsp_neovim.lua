-- A keystroke to its diagnostics through Neovim's own client and the snippet shipped in
-- editors/: a number of a command typed again and again, each time making a warning come or go,
-- timed from the change of the buffer to the diagnostics shown. Run headless by
-- bench/lsp_neovim.py, which names the source, the line and the file for the times.
local buffer_path, line, out = os.getenv("SOURCE"), tonumber(os.getenv("LINE")), os.getenv("TIMES")
local keystrokes = tonumber(os.getenv("KEYSTROKES"))

local function fail(message)
  io.stderr:write("FAIL: " .. message .. "\n")
  vim.cmd("cquit 1")
end

vim.g.drevolt_lsp = os.getenv("DREVOLT_LSP")
vim.cmd("source " .. vim.fn.fnameescape(os.getenv("SNIPPET")))
vim.cmd("edit " .. vim.fn.fnameescape(buffer_path))
local buffer = vim.api.nvim_get_current_buf()
local clients = vim.lsp.get_clients or vim.lsp.get_active_clients
if not vim.wait(20000, function() return #clients({ bufnr = buffer }) > 0 end, 5) then fail("no client attached") end

local published = 0
vim.api.nvim_create_autocmd("DiagnosticChanged", { buffer = buffer, callback = function() published = published + 1 end })
if not vim.wait(20000, function() return published > 0 end, 1) then fail("no first diagnostics") end

local text = vim.api.nvim_buf_get_lines(buffer, line, line + 1, true)[1]
local number_at = #text - #text:match("%d+$")
local times = {}
for k = 1, keystrokes do
  local missing = k % 2 == 1  -- an object the mission lacks: a warning comes
  local before = published
  local started = vim.loop.hrtime()
  vim.api.nvim_buf_set_text(buffer, line, number_at, line, #vim.api.nvim_buf_get_lines(buffer, line, line + 1, true)[1],
    { missing and "29999" or "2" })
  local shown = vim.wait(10000, function()
    return published > before and (#vim.diagnostic.get(buffer) > 0) == missing
  end, 1)
  if not shown then fail("keystroke " .. k .. " never got its diagnostics") end
  times[#times + 1] = (vim.loop.hrtime() - started) / 1e6
end
local file = io.open(out, "w")
for _, t in ipairs(times) do file:write(string.format("%.3f\n", t)) end
file:close()
for _, client in ipairs(clients({ bufnr = buffer })) do client.stop() end
vim.cmd("qall!")

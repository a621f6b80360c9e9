-- What the studio's Neovim test asks of the editor over its socket: each function takes and
-- gives JSON, so that the test's expressions stay plain.
local T = {}
_G.studio_test = T

local function buffer() return vim.fn.bufnr(vim.g.studio_test_file) end

-- A client attached and initialized: the server's capabilities are in.
function T.attached()
  local _, client = next(vim.lsp.buf_get_clients(buffer()))
  return vim.json.encode({ client ~= nil and client.server_capabilities ~= nil })
end

function T.open_studio()
  vim.cmd("BriefingStudio")
  return vim.json.encode({ true })
end

function T.studio_url() return vim.json.encode({ vim.g.briefing_studio_url or "" }) end

function T.set_text(args)
  local a = vim.json.decode(args)
  vim.api.nvim_buf_set_text(buffer(), a[1], a[2], a[3], a[4], { a[5] })
  -- An undo step of its own, as typing makes one.
  vim.o.undolevels = vim.o.undolevels
  return vim.json.encode({ true })
end

function T.move_cursor(args)
  local a = vim.json.decode(args)
  vim.api.nvim_win_set_cursor(0, { a[1], a[2] })
  return vim.json.encode({ true })
end

function T.cursor() return vim.json.encode(vim.api.nvim_win_get_cursor(0)) end

-- The buffer's text, written to another file: a long answer would come back broken into lines.
function T.text(args)
  vim.fn.writefile(vim.api.nvim_buf_get_lines(buffer(), 0, -1, true), vim.json.decode(args)[1])
  return vim.json.encode({ true })
end

function T.modified() return vim.json.encode({ vim.bo[buffer()].modified }) end

function T.undo()
  vim.cmd("normal! u")
  return vim.json.encode({ true })
end

function T.settings()
  return vim.json.encode({ vim.bo[buffer()].omnifunc, vim.bo[buffer()].tagfunc })
end

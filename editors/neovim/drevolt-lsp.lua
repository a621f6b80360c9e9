-- drevolt-lsp for briefing sources (*.b) in Neovim's built-in client. Copy this file into
-- ~/.config/nvim/plugin/, or source it from init.lua. Set vim.g.drevolt_lsp first to run a
-- server that is not on the PATH, vim.g.briefing_studio_opener to open the studio's address
-- with another program than the system's opener.
vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, { pattern = "*.b", command = "setfiletype briefing" })

-- Neovim from 0.8 opens what a server asks it to show itself; 0.7 is given a handler here.
local shows_documents = vim.lsp.handlers["window/showDocument"] ~= nil

local function open_externally(address)
  local opener = vim.g.briefing_studio_opener
    or (vim.fn.has("mac") == 1 and "open") or (vim.fn.has("win32") == 1 and "explorer") or "xdg-open"
  vim.fn.jobstart({ opener, address }, { detach = true })
end

local function client_of(buffer)
  local clients = vim.lsp.get_clients and vim.lsp.get_clients({ bufnr = buffer }) or vim.lsp.buf_get_clients(buffer)
  for _, client in pairs(clients) do
    if client.name == "drevolt-lsp" then return client end
  end
end

if not shows_documents then
  vim.lsp.handlers["window/showDocument"] = function(_, params)
    if params.external then
      open_externally(params.uri)
      return { success = true }
    end
    local buffer = vim.uri_to_bufnr(params.uri)
    vim.fn.bufload(buffer)
    local window = vim.fn.bufwinid(buffer)
    if window == -1 then
      vim.api.nvim_set_current_buf(buffer)
      window = vim.api.nvim_get_current_win()
    elseif params.takeFocus ~= false then
      vim.api.nvim_set_current_win(window)
    end
    if params.selection then
      local at = params.selection.start
      local line = vim.api.nvim_buf_get_lines(buffer, at.line, at.line + 1, false)[1] or ""
      vim.api.nvim_win_set_cursor(window, { at.line + 1, vim.str_byteindex(line, at.character, true) })
    end
    return { success = true }
  end
end

-- :BriefingStudio: the studio on the buffer as it stands, in the browser. It follows each
-- change, goes where the cursor goes, and shows here what is clicked there.
vim.api.nvim_create_user_command("BriefingStudio", function()
  local buffer = vim.api.nvim_get_current_buf()
  local client = client_of(buffer)
  if not client then
    vim.notify("BriefingStudio: drevolt-lsp serves no briefing source here", vim.log.levels.ERROR)
    return
  end
  local opened = { command = "briefing.openStudio", arguments = { vim.uri_from_bufnr(buffer) } }
  client.request("workspace/executeCommand", opened, function(err, result)
    if err or not result then
      vim.notify("BriefingStudio: " .. (err and err.message or "no address"), vim.log.levels.ERROR)
      return
    end
    vim.g.briefing_studio_url = result.url
    if not shows_documents then open_externally(result.url) end -- else the server asked for it
    vim.notify("Briefing studio: " .. result.url)
  end, buffer)
end, {})

local started -- Neovim 0.7 starts one client and attaches each buffer to it
local cursor_timer = vim.loop.new_timer()
vim.api.nvim_create_autocmd("FileType", {
  pattern = "briefing",
  callback = function(args)
    local config = {
      name = "drevolt-lsp",
      cmd = { vim.g.drevolt_lsp or "drevolt-lsp" },
      root_dir = vim.fn.fnamemodify(args.file, ":p:h"),
      -- Changes go to the server 20 ms after a keystroke rather than Neovim's 150: a change
      -- supersedes the analysis under way, so sending soon costs little.
      flags = { debounce_text_changes = 20 },
    }
    if vim.lsp.start then
      vim.lsp.start(config, { bufnr = args.buf })
    else
      started = started or vim.lsp.start_client(config)
      vim.lsp.buf_attach_client(args.buf, started)
      -- From 0.8 the client sets these itself.
      vim.bo[args.buf].omnifunc = "v:lua.vim.lsp.omnifunc"
      vim.bo[args.buf].tagfunc = "v:lua.vim.lsp.tagfunc"
    end
    -- Inlay hints (the names and seconds beside the numbers), where Neovim shows them.
    if vim.lsp.inlay_hint and vim.lsp.inlay_hint.enable then
      pcall(vim.lsp.inlay_hint.enable, true, { bufnr = args.buf })
    end
    -- The cursor told to the studio 50 ms after it rests, in the buffer's window.
    vim.api.nvim_create_autocmd({ "CursorMoved", "CursorMovedI" }, {
      buffer = args.buf,
      callback = function()
        cursor_timer:stop()
        cursor_timer:start(50, 0, vim.schedule_wrap(function()
          local client, window = client_of(args.buf), vim.fn.bufwinid(args.buf)
          if client and window ~= -1 then
            pcall(client.notify, "briefing/cursor", vim.lsp.util.make_position_params(window))
          end
        end))
      end,
    })
  end,
})

-- drevolt-lsp for briefing sources (*.b) in Neovim's built-in client. Copy this file into
-- ~/.config/nvim/plugin/, or source it from init.lua. Set vim.g.drevolt_lsp first to run a
-- server that is not on the PATH.
vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, { pattern = "*.b", command = "setfiletype briefing" })

local started -- Neovim 0.7 starts one client and attaches each buffer to it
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
    end
    -- Inlay hints (the names and seconds beside the numbers), where Neovim shows them.
    if vim.lsp.inlay_hint and vim.lsp.inlay_hint.enable then
      pcall(vim.lsp.inlay_hint.enable, true, { bufnr = args.buf })
    end
  end,
})

// drevolt-lsp for briefing sources in VS Code, and the studio that follows the buffer: the
// command "Briefing: Open the studio" asks the server for it (which asks VS Code to open its
// address), the cursor's moves are told to it, and its clicks and edits come back through the
// protocol's own window/showDocument and workspace/applyEdit.
"use strict";
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;
const cursorWait = 50; // ms the cursor rests before the studio is told

function activate(context) {
  const command = vscode.workspace.getConfiguration("briefing").get("server") || "drevolt-lsp";
  client = new LanguageClient("drevolt-lsp", "drevolt-lsp", { command, args: ["--stdio"] }, {
    documentSelector: [{ language: "briefing" }],
    middleware: {
      // From the palette the command names no document: the active editor's is meant.
      executeCommand: (name, args, next) => {
        const editor = vscode.window.activeTextEditor;
        if (name === "briefing.openStudio" && args.length === 0 && editor) args = [editor.document.uri.toString()];
        return next(name, args);
      },
    },
  });
  let timer;
  context.subscriptions.push(vscode.window.onDidChangeTextEditorSelection(e => {
    if (e.textEditor.document.languageId !== "briefing") return;
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (!client.isRunning()) return;
      client.sendNotification("briefing/cursor", {
        textDocument: { uri: e.textEditor.document.uri.toString() },
        position: client.code2ProtocolConverter.asPosition(e.selections[0].active),
      });
    }, cursorWait);
  }));
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

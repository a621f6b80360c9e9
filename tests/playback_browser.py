#!/usr/bin/env python3
"""briefplay in a real terminal: tmux types the keys and reads the screen back."""
print("placeholder")

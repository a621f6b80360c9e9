"""Saving a file as editors do: in place, or by writing a new file and renaming it over the old
one; and finding the line of a source that a diagnostic should name."""
import os


def save_in_place(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def save_by_rename(path, text):
    new = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".new")
    save_in_place(new, text)
    os.rename(new, path)


def line_of(text, start):
    """The number (from 1) of the first line that begins with `start` past its indentation."""
    return next(k for k, line in enumerate(text.split("\n"), 1) if line.strip().startswith(start))

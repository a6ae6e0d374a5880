"""Reads the game's settings store the way its next start would find it, without touching it."""
import os
import shutil
import sqlite3

STORE = "settings.sqlite"


def store_rows(folder, scratch):
    """integrity_check's answer and the store's rows as the game's describe() texts, or None
    when there is no store. Read from a copy of the files (never the -shm: recovery rebuilds it
    from the log), so a log left by a killed run is still there for the next run to recover."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    src = os.path.join(folder, STORE)
    if not os.path.exists(src):
        return "ok", None
    for suffix in ("", "-wal", "-journal"):
        if os.path.exists(src + suffix):
            shutil.copyfile(src + suffix, os.path.join(scratch, STORE + suffix))
    db = sqlite3.connect(os.path.join(scratch, STORE))
    check = "\n".join(row[0] for row in db.execute("PRAGMA integrity_check"))
    rows = {}
    if db.execute("SELECT 1 FROM sqlite_master WHERE name = 'settings'").fetchone():
        for key, kind, value in db.execute("SELECT key, type, value FROM settings"):
            if kind == "bool" and isinstance(value, int):
                rows[key] = "true" if value else "false"
            elif kind == "int" and isinstance(value, int):
                rows[key] = str(value)
            elif kind == "string" and isinstance(value, str):
                rows[key] = value
            else:
                rows[key] = "<row the game cannot read: %s %r>" % (kind, value)
    db.close()
    return check, rows

// The six native pickers. Each asks the file-dialog service for one dialog, blocks the calling
// worker until it is closed, and answers the command's empty value when nothing was chosen
// ([] for the two several-file pickers, null for the others), never an error.
#pragma once

#include "core/payload.hpp"
#include "core/result.hpp"
#include "shell/services.hpp"

namespace orvale::commands {

// Several files, "Audio" filter: the chosen paths as texts, in the dialog's order.
result<payload> select_audio_files(shell::file_dialogs& dialogs);
// Several files, "Audio" filter: one LocalAudioEntry per chosen file, in the dialog's order;
// one file whose metadata cannot be read fails the whole command with the system's text.
result<payload> select_audio_entries(shell::file_dialogs& dialogs);
// One folder: AudioDirectoryScan of the chosen folder, or null.
result<payload> select_audio_directory_entries(shell::file_dialogs& dialogs);
// One file, "Lyric" filter: the path text, or null.
result<payload> select_lyric_file(shell::file_dialogs& dialogs);
// One folder: the path text, or null. The two are the same command under two names.
result<payload> select_directory(shell::file_dialogs& dialogs);
result<payload> select_import_workspace(shell::file_dialogs& dialogs);

}  // namespace orvale::commands

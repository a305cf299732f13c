// Path text rules of the host. Paths are byte strings (UTF-8 on Windows, where the file layer
// turns them into the system's UTF-16). They reach the page as text: the bytes read as UTF-8,
// every part that is not valid UTF-8 replaced by U+FFFD.
//
// The component rules are the platform's (core/posix/paths.cpp, core/windows/paths.cpp):
// - Linux: "/" separates; trailing "/" and "/." are not components, "/" alone and a final ".."
//   have no final name.
// - Windows: "\" and "/" both separate; a path may begin with a prefix (a drive "C:", a share
//   "\\server\share", a verbatim "\\?\..." or a device "\\.\...") and a root separator, which
//   are never part of a component. A verbatim path is read literally: only "\" separates and
//   "." is a component of its own.
// Final name, stem and extension build on the platform's final name the same way everywhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvale::paths {

// The separator that `join` puts between a folder and a name.
extern const char preferred_separator;

// Whether `c` separates components ('/' everywhere, also '\\' on Windows).
bool is_separator(char c);

// `folder`, the preferred separator, `name`; no separator added when `folder` is empty, already
// ends with a separator, or (Windows) is a bare drive such as "C:". The folder's text is never
// rewritten.
std::string join(std::string_view folder, std::string_view name);

// `text` with every separator written as the preferred one ("\" on Windows, "/" on Linux, where a
// backslash of a Windows-style text is turned into "/").
std::string native_separators(std::string_view text);

// `text`, given relative to `base`, as one path: an absolute `text` (Linux: one that begins with
// "/"; Windows: one with a drive or a network prefix) replaces `base`; on Windows a text that
// begins with a separator keeps only the prefix (the drive) of `base`; any other text is joined.
// Nothing else is normalised.
std::string resolve(std::string_view base, std::string_view text);

// The last component when it is an ordinary name; nullopt for an empty path, one that ends in its
// root (or prefix) and one whose last component is "..".
std::optional<std::string_view> final_name(std::string_view path);

// The part of the final name after its last "."; nullopt when there is no final name, no ".",
// the only "." found last is the name's first character (".mp3"), or the name is "..".
// Empty when the name ends with ".".
std::optional<std::string_view> extension(std::string_view path);

// The final name without its extension and that last "." (the whole name when there is none).
std::optional<std::string_view> stem(std::string_view path);

// The path without its final component, its separators and skipped "." components ("" for a bare
// relative name); the prefix and root are never removed. nullopt when the path is empty or ends
// in its root or prefix.
std::optional<std::string_view> parent(std::string_view path);

// The page's text of a path: invalid UTF-8 sequences become U+FFFD, one per maximal invalid
// subpart (the lossy decoding of core/text.hpp).
std::string to_text(std::string_view path_bytes);

// The file-system path a path text names (Windows: the text's UTF-16), and the page's text of a
// file-system path (every part that is not valid Unicode as U+FFFD).
std::filesystem::path native_path(std::string_view text);
std::string text_of(const std::filesystem::path& path);

// True when `path` contains a NUL byte: such a text names nothing.
bool has_nul(std::string_view path);

}  // namespace orvale::paths
